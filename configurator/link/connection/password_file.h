// The password file Confirm.ini. Installations ship it in a scrambled layout of eight
// lines; a password change replaces it with a salted PBKDF2-SHA256 hash, so the file
// never again holds the password in a form that can be read back. The reader takes
// both and refuses anything else.
#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace tarn::link {

// What the file holds, once read.
struct StoredPassword {
    enum class Form { Installed, Hashed };
    Form form = Form::Installed;
    QString installed;      // Installed: the password without its "*" filling
    int iterations = 0;     // Hashed
    QByteArray salt;        // Hashed
    QByteArray hash;        // Hashed: 32 bytes

    // True when `candidate` (already upper-cased) is the stored password.
    bool Matches(const QString& candidate) const;
};

// Either layout is a few hundred bytes.
inline constexpr qint64 PasswordFileSizeLimit = 4096;

// Reads the file's bytes; nothing, with a reason in `error`, for anything that is
// neither layout.
std::optional<StoredPassword> ParsePasswordFile(const QByteArray& bytes, QString* error = nullptr);

// The stored form of a new password: trimmed; longer than 8 characters: its first 8;
// shorter: upper-cased and filled with "*" to 8; exactly 8: as typed.
QString StoredPasswordForm(const QString& typed);
// What a logon must type for a stored form (letter case aside): the stored form
// upper-cased, without its "*" characters.
QString EffectivePassword(const QString& storedForm);

// The installation's layout for an 8-character stored form (characters up to U+00FF).
QByteArray EncodeInstalledLayout(const QString& storedForm);
// The hashed layout of a password as EffectivePassword gives it.
QByteArray EncodeHashedLayout(const QString& effectivePassword, int iterations, const QByteArray& salt);

// Iterations a change writes; a file may hold any count within the reader's bounds.
inline constexpr int PasswordHashIterations = 60000;
inline constexpr int PasswordHashMinIterations = 1000;
inline constexpr int PasswordHashMaxIterations = 2000000;

// <common application data>/Tallis/TarnQ750/Confirm.ini, existing components found
// without regard to letter case.
QString PasswordFilePath();

// The file as a logon sees it. Missing only when nothing stands at its name; a file
// that is there but cannot be read (another account's link on the way, a pipe, a
// damaged file) is Unusable, with its reason.
struct PasswordFileRead {
    enum class Status { Missing, Unusable, Ok };
    Status status = Status::Missing;
    StoredPassword stored;
    QString error; // Unusable: why
};
PasswordFileRead ReadPasswordFile(const QString& path);

// Replaces an existing file whole with the hashed layout of `typed` (a new password as
// the user entered it). Never creates the file. False, with a reason, when nothing
// was changed.
bool WritePasswordFile(const QString& path, const QString& typed, QString* error);

} // namespace tarn::link
