// Real local accounts for tests that need a second user: made with useradd when the
// test runs as root (tests skip otherwise) and removed again however the test ends.
#pragma once

#include <QProcess>
#include <QString>

#include <cstdlib>
#include <pwd.h>
#include <unistd.h>

namespace tarn::testing {

// A local user for the length of one test, removed again however the test ends.
class LocalUser {
public:
    explicit LocalUser(const QString& role)
        : name_(QStringLiteral("tarn%1%2").arg(role).arg(::getpid()))
    {
        const int made = QProcess::execute(QStringLiteral("useradd"),
            { "--system", "--user-group", "--no-create-home", "--shell", "/usr/sbin/nologin", name_ });
        if (made != 0)
            return;
        created_ = true;
        if (const struct passwd* entry = ::getpwnam(name_.toLocal8Bit().constData())) {
            uid_ = entry->pw_uid;
            gid_ = entry->pw_gid;
        }
    }
    ~LocalUser()
    {
        if (created_)
            QProcess::execute(QStringLiteral("userdel"), { name_ });
    }
    bool exists() const { return created_ && uid_ != 0; }
    const QString& name() const { return name_; }
    uid_t uid() const { return uid_; }
    gid_t gid() const { return gid_; }

private:
    QString name_;
    bool created_ = false;
    uid_t uid_ = 0;
    gid_t gid_ = 0;
};

// The test process acts as the user until the object goes (root's rights come back:
// only the effective ids change).
class ActingAs {
public:
    explicit ActingAs(const LocalUser& user)
    {
        ok_ = ::setegid(user.gid()) == 0 && ::seteuid(user.uid()) == 0;
    }
    ~ActingAs()
    {
        if (::seteuid(0) != 0 || ::setegid(0) != 0)
            std::abort(); // a test program that cannot become root again must not go on
    }
    bool ok() const { return ok_; }

private:
    bool ok_ = false;
};

} // namespace tarn::testing
