// The runs most installer tests start from, each in a machine root of its own: the demo
// package as wixl builds it, the same package to change before a run, and the tables
// package that a test adds its rows to.
#pragma once

#include "platform/installer/installer.h"
#include "platform/installer/msi_database.h"
#include "platform/paths/paths.h"
#include "platform/registry/registry.h"
#include "package_fixture.h"

#include <QDir>
#include <QDirIterator>
#include <QList>
#include <QPair>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace tarn::installer::testing {

// The demo product: its code, the key of its values, and where its files go.
inline const QString Product = QStringLiteral("{5A1E0C4B-2B6E-4C59-9C8E-0F4D3B2A7E11}");
inline const QString DemoKey = QStringLiteral("Software\\DemoMaker\\Demo");

inline QString installed(const QString& relative)
{
    return paths::toNative(QStringLiteral("C:\\Program Files\\Demo\\") + relative);
}

// The tables product's code.
inline const QString Tables = QStringLiteral("{5A1E0C4B-2B6E-4C59-9C8E-0F4D3B2A7E33}");

// Every key of the registry, as "root\path".
inline QStringList registryKeys()
{
    registry::Registry reg;
    QStringList out;
    std::function<void(registry::Root, const QString&)> walk = [&](registry::Root root, const QString& key) {
        for (const QString& sub : reg.subKeys(root, key)) {
            const QString path = key.isEmpty() ? sub : key + QLatin1Char('\\') + sub;
            out.append(registry::rootName(root) + QLatin1Char('\\') + path);
            walk(root, path);
        }
    };
    for (const registry::Root root :
         {registry::Root::CurrentUser, registry::Root::LocalMachine, registry::Root::ClassesRoot, registry::Root::Users})
        walk(root, QString());
    return out;
}

// The demo package built for the test; every message the run sends is kept, and
// `answer`, when set, answers it.
class DemoPackageRun : public MachineRootFixture {
protected:
    void SetUp() override
    {
        MachineRootFixture::SetUp();
        reg = std::make_unique<registry::Registry>();
        package = buildPackage(QStringLiteral("demo"), work.path());
        ASSERT_FALSE(package.isEmpty());
        installer.setExternalUi(
            [this](unsigned type, const QString& text) {
                messages.append({type, text});
                return answer ? answer(type, text) : IdOk;
            },
            0x7FDF);
    }

    // Every file under the machine root, relative to it (the registry aside).
    QStringList filesUnderRoot() const
    {
        QStringList out;
        QDirIterator it(root.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString rel = QDir(root.path()).relativeFilePath(it.next());
            if (!rel.startsWith(QLatin1String("registry.db")))
                out.append(rel);
        }
        out.sort();
        return out;
    }

    QString package;
    Installer installer;
    QList<QPair<unsigned, QString>> messages;
    std::function<int(unsigned, const QString&)> answer;
    std::unique_ptr<registry::Registry> reg; // opened once the machine root is set
};

// The demo package built for the test, to change before a run, in a machine root with
// the special folders and the registry as any run leaves them; the errors are kept, and
// `answer`, when set, answers every message.
class ChangedDemoRun : public MachineRootFixture {
protected:
    void SetUp() override
    {
        MachineRootFixture::SetUp();
        package = buildPackage(QStringLiteral("demo"), work.path());
        ASSERT_FALSE(package.isEmpty());
        installer.setExternalUi(
            [this](unsigned type, const QString& text) {
                if ((type & 0xFF000000u) == message::Error)
                    errors.append(text);
                return answer ? answer(type, text) : IdOk;
            },
            0x7FDF);
        ASSERT_EQ(installer.installProduct(package, {{QStringLiteral("REMOVE"), QStringLiteral("ALL")}}),
                  result::Success);
    }

    bool changePackage(const QString& sql, const Record& values)
    {
        std::unique_ptr<Database> db = Database::open(package, Database::Mode::Direct);
        return db && db->execute(sql, values) && db->commit();
    }

    QString outside() const { return work.filePath(QStringLiteral("outside")); }
    QString outsideWindows() const { return paths::toWindows(outside()); }

    QString package;
    Installer installer;
    QStringList errors;
    std::function<int(unsigned, const QString&)> answer;
};

// An installer that keeps the errors of its runs, for packages each test builds (the
// tables package with the rows it adds, mostly).
class TablesPackageRun : public MachineRootFixture {
protected:
    void SetUp() override
    {
        MachineRootFixture::SetUp();
        installer.setExternalUi(
            [this](unsigned type, const QString& text) {
                if (type == message::Error)
                    errors.append(text);
                return IdOk;
            },
            0x7FDF);
    }

    // Runs one installation in its own process, killed at the first message that
    // contains `text`; true when it died by the kill.
    bool runKilled(const QString& package, const QString& text, const QStringList& properties)
    {
        QProcess runner;
        runner.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        runner.start(QStringLiteral(TARN_INSTALLER_RUNNER), QStringList{package, text, QStringLiteral("1")} + properties);
        return runner.waitForFinished(120000) && runner.exitStatus() == QProcess::CrashExit;
    }

    Installer installer;
    QStringList errors;
};

} // namespace tarn::installer::testing
