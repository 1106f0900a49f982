/*
 * Reads, checks and writes the password file in its two layouts. A logon goes through
 * ReadPasswordFile, which reads at most PasswordFileSizeLimit bytes, then ParsePasswordFile, which
 * splits CR LF lines and picks the hashed reader when the first line begins with Scheme= and the
 * installed reader otherwise; StoredPassword::Matches then compares a candidate as plain text or
 * by PBKDF2. A change goes through StoredPasswordForm, EffectivePassword and EncodeHashedLayout
 * with a fresh salt, and WritePasswordFile only replaces a file already there.
 */
#include "configurator/link/connection/password_file.h"

#include "platform/paths/native_files.h"

#include "platform/files/whole_file.h"
#include "configurator/link/connection/user_storage.h"
#include "platform/paths/paths.h"

#include <QCryptographicHash>
#include <QFile>
#include <QMessageAuthenticationCode>
#include <QRandomGenerator>

#include <array>

namespace tarn::link {
namespace {

// Length of the stored form; a hashed candidate longer than this can never match.
constexpr int StoredLength = 8;
constexpr int LineCount = 8;
constexpr int LineLength = 16;
// HashBytes is one SHA-256 output, which the Hash line must hold exactly; SaltBytes is what a
// change generates, while the reader accepts 8 to 64 salt bytes.
constexpr int HashBytes = 32;
constexpr int SaltBytes = 16;
// Line n (from 1) carries this character of the stored form.
constexpr std::array<int, LineCount> CarriedCharacter{3, 6, 0, 5, 1, 7, 2, 4};

// The hashed layout's first line must equal this exactly; any other first line starting with
// Scheme= is refused, not read as the installed layout.
const QByteArray SchemeLine = "Scheme=PBKDF2-SHA256";

// Line n: a lead character, n stars, the carried character, a middle character,
// 12 - n stars, a closing character. The lead, middle and closing codes are the line
// number plus fixed offsets, none of them a comma, a quote or a blank.
char leadOf(int n) { return char(0x40 + n); }
char middleOf(int n) { return char(0x60 + n); }
char closingOf(int n) { return char(0x30 + n); }
// The carried character follows the lead and n stars, at index n + 1: for n = 3 it is index 4, the
// middle at 5, nine stars at 6 to 14 and the closing at 15.
int carryingPosition(int n) { return n + 1; }

// Needs CR LF after every line, the last included. Dropping the final LF and splitting on LF
// leaves each line ending in CR; a line without it had a bare LF, and a CR anywhere else is
// refused. Empty input fails the first check, and each failure returns an empty list with its
// reason.
QList<QByteArray> splitLines(const QByteArray& bytes, QString* error)
{
    if (!bytes.endsWith("\r\n")) {
        *error = QStringLiteral("the last line is not ended");
        return {};
    }
    QList<QByteArray> lines = bytes.left(bytes.size() - 1).split('\n');
    for (QByteArray& line : lines) {
        if (!line.endsWith('\r')) {
            *error = QStringLiteral("a line is not ended by CR LF");
            return {};
        }
        line.chop(1);
        if (line.contains('\r')) {
            *error = QStringLiteral("a line holds a stray CR");
            return {};
        }
    }
    return lines;
}

std::optional<StoredPassword> parseInstalled(const QList<QByteArray>& lines, QString* error)
{
    if (lines.size() != LineCount) {
        *error = QStringLiteral("it does not have eight lines");
        return std::nullopt;
    }
    // The form starts as eight stars; each line writes its character into the slot
    // CarriedCharacter names, and as that table holds 0 to 7 once each, all eight slots get
    // filled.
    QString form(StoredLength, QLatin1Char('*'));
    for (int n = 1; n <= LineCount; ++n) {
        const QByteArray& line = lines[n - 1];
        const int stars2 = 12 - n;
        // Every byte but the carried one must match the layout; the size test comes first, so the
        // indexes that follow stay inside the line.
        const bool shaped = line.size() == LineLength && line[0] == leadOf(n) &&
                            line.mid(1, n) == QByteArray(n, '*') && line[n + 2] == middleOf(n) &&
                            line.mid(n + 3, stars2) == QByteArray(stars2, '*') && line[LineLength - 1] == closingOf(n);
        // The carried byte must be printable: control codes and DEL are refused, and bytes from
        // 0x80 up are taken as Latin-1 characters.
        const uchar carried = uchar(line.size() == LineLength ? line[carryingPosition(n)] : 0);
        if (!shaped || carried < 0x20 || carried == 0x7f) {
            *error = QStringLiteral("line %1 is not in the installed layout").arg(n);
            return std::nullopt;
        }
        form[CarriedCharacter[n - 1]] = QChar(carried);
    }
    StoredPassword stored;
    stored.form = StoredPassword::Form::Installed;
    // A carried star counts as filling and is dropped with the rest, so installed can be shorter
    // than eight characters.
    for (QChar c : form) {
        if (c != QLatin1Char('*'))
            stored.installed += c;
    }
    return stored;
}

std::optional<QByteArray> fieldOf(const QByteArray& line, const QByteArray& name)
{
    // The value after name=, possibly empty; nothing when the line starts any other way.
    if (!line.startsWith(name + '='))
        return std::nullopt;
    return line.mid(name.size() + 1);
}

std::optional<QByteArray> hexField(const QByteArray& line, const QByteArray& name, int minBytes, int maxBytes)
{
    const std::optional<QByteArray> text = fieldOf(line, name);
    // Only an even number of lowercase hex digits between minBytes and maxBytes bytes passes, so
    // the decoded length is exactly the one checked.
    if (!text || text->size() % 2 != 0 || text->size() < 2 * minBytes || text->size() > 2 * maxBytes)
        return std::nullopt;
    for (char c : *text) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return std::nullopt;
    }
    return QByteArray::fromHex(*text);
}

std::optional<StoredPassword> parseHashed(const QList<QByteArray>& lines, QString* error)
{
    if (lines.size() != 4 || lines[0] != SchemeLine) {
        *error = QStringLiteral("it is not in the hashed layout");
        return std::nullopt;
    }
    const std::optional<QByteArray> count = fieldOf(lines[1], "Iterations");
    bool ok = false;
    // The count must be 1 to 9 digits without a leading zero, so it fits an int; otherwise ok
    // stays false. Example: 60000 passes, 060000 and 1234567890 fail.
    const int iterations = count && !count->isEmpty() && count->size() <= 9 && !count->startsWith('0')
                               ? count->toInt(&ok)
                               : 0;
    if (!ok || iterations < PasswordHashMinIterations || iterations > PasswordHashMaxIterations) {
        *error = QStringLiteral("its iteration count is missing or out of range");
        return std::nullopt;
    }
    const std::optional<QByteArray> salt = hexField(lines[2], "Salt", 8, 64);
    const std::optional<QByteArray> hash = hexField(lines[3], "Hash", HashBytes, HashBytes);
    if (!salt || !hash) {
        *error = QStringLiteral("its salt or hash is malformed");
        return std::nullopt;
    }
    StoredPassword stored;
    stored.form = StoredPassword::Form::Hashed;
    stored.iterations = iterations;
    stored.salt = *salt;
    stored.hash = *hash;
    return stored;
}

// PBKDF2 with HMAC-SHA256 (RFC 8018), HashBytes long: one block of the derivation.
// Computed here rather than with Qt's password digestor, which would load the network
// library into every start of the program for this one function.
QByteArray derive(const QString& password, int iterations, const QByteArray& salt)
{
    static_assert(HashBytes == 32, "one SHA-256 block: the block counter below stays 1");
    // The password's UTF-8 bytes key every round; reset below clears the message data but keeps
    // this key.
    QMessageAuthenticationCode mac(QCryptographicHash::Sha256, password.toUtf8());
    mac.addData(salt);
    mac.addData("\0\0\0\1", 4); // the block's number, big-endian
    // U1 = HMAC(password, salt followed by the block number 1); each later round computes the HMAC
    // of the previous U and XORs it into key, so iterations counts every HMAC and a count of 1
    // returns U1 itself.
    QByteArray link = mac.result();
    QByteArray key = link;
    for (int round = 1; round < iterations; ++round) {
        mac.reset();
        mac.addData(link);
        link = mac.result();
        for (qsizetype i = 0; i < key.size(); ++i)
            key[i] = char(key[i] ^ link[i]);
    }
    return key;
}

// Compares without stopping at the first difference.
bool sameBytes(const QByteArray& a, const QByteArray& b)
{
    // Unequal lengths return at once; only the content comparison runs over every byte.
    if (a.size() != b.size())
        return false;
    unsigned char diff = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        diff |= uchar(a[i]) ^ uchar(b[i]);
    return diff == 0;
}

} // namespace

bool StoredPassword::Matches(const QString& candidate) const
{
    // Installed form: a plain comparison with the stored password upper-cased and cut to eight
    // characters.
    if (form == Form::Installed)
        return candidate == installed.left(StoredLength).toUpper();
    // Nothing longer than the stored form can match; spare the derivation.
    if (candidate.size() > StoredLength)
        return false;
    // Hashed form: the candidate is derived with the file's own count and salt and compared with
    // the stored hash.
    return sameBytes(derive(candidate, iterations, salt), hash);
}

std::optional<StoredPassword> ParsePasswordFile(const QByteArray& bytes, QString* error)
{
    QString why;
    std::optional<StoredPassword> stored;
    // Oversized input is refused before any splitting.
    if (bytes.size() > PasswordFileSizeLimit) {
        why = QStringLiteral("it is far too long");
    } else {
        const QList<QByteArray> lines = splitLines(bytes, &why);
        if (!lines.isEmpty())
            stored = lines[0].startsWith("Scheme=") ? parseHashed(lines, &why) : parseInstalled(lines, &why);
    }
    // error is written only on failure and only when given; on success it is left untouched.
    if (!stored && error)
        *error = why;
    return stored;
}

QString StoredPasswordForm(const QString& typed)
{
    // Examples: " abc " trims to abc and becomes ABC*****; abcdefghij keeps abcdefgh in its own
    // case; exactly eight characters stay as typed, case included.
    const QString t = typed.trimmed();
    if (t.size() > StoredLength)
        return t.left(StoredLength);
    if (t.size() < StoredLength)
        return t.toUpper().leftJustified(StoredLength, QLatin1Char('*'));
    return t;
}

QString EffectivePassword(const QString& storedForm)
{
    // ABC***** gives ABC; stars anywhere else in the form, typed ones included, are removed too.
    QString out = storedForm.toUpper();
    out.remove(QLatin1Char('*'));
    return out;
}

QByteArray EncodeInstalledLayout(const QString& storedForm)
{
    // Pads with stars or truncates to exactly eight characters, so every CarriedCharacter index is
    // in range.
    const QString form = storedForm.leftJustified(StoredLength, QLatin1Char('*'), true);
    QByteArray out;
    for (int n = 1; n <= LineCount; ++n) {
        const QChar c = form[CarriedCharacter[n - 1]];
        out += leadOf(n);
        out += QByteArray(n, '*');
        // A character above U+00FF has no single byte and is written as a star, which the reader
        // then drops as filling.
        out += char(c.unicode() <= 0xff ? c.unicode() : '*');
        out += middleOf(n);
        out += QByteArray(12 - n, '*');
        out += closingOf(n);
        out += "\r\n";
    }
    return out;
}

QByteArray EncodeHashedLayout(const QString& effectivePassword, int iterations, const QByteArray& salt)
{
    // toHex writes lowercase digits, which hexField requires, and every line ends in CR LF as
    // splitLines expects.
    return SchemeLine + "\r\nIterations=" + QByteArray::number(iterations) + "\r\nSalt=" + salt.toHex() +
           "\r\nHash=" + derive(effectivePassword, iterations, salt).toHex() + "\r\n";
}

QString PasswordFilePath()
{
    // The native lookup is tried first; when it gives an empty path, the path is built on
    // GetCommonAppDataFolder with forward slashes.
    const QString common = tarn::paths::specialFolderWindows(tarn::paths::SpecialFolder::CommonAppData);
    const QString native = tarn::paths::toNative(common + QStringLiteral("\\Tallis\\TarnQ750\\Confirm.ini"));
    if (!native.isEmpty())
        return native;
    return GetCommonAppDataFolder() + QStringLiteral("Tallis/TarnQ750/Confirm.ini");
}

PasswordFileRead ReadPasswordFile(const QString& path)
{
    PasswordFileRead read;
    QString error;
    bool missing = false;
    // Reads at most PasswordFileSizeLimit bytes; missing separates a file absent at its name from
    // one that failed to read.
    const std::optional<QByteArray> bytes = paths::ReadWholeFileAt(path, PasswordFileSizeLimit, &error, &missing);
    if (!bytes) {
        // An absent file returns the default status, Missing, with an empty stored password.
        if (missing)
            return read;
        read.status = PasswordFileRead::Status::Unusable;
        // A read failure and a parse failure both give Unusable, so a logon opens nothing instead
        // of falling back to the missing-file rule.
        read.error = paths::ReasonAfterPath(path, error);
        return read;
    }
    const std::optional<StoredPassword> stored = ParsePasswordFile(*bytes, &error);
    if (!stored) {
        read.status = PasswordFileRead::Status::Unusable;
        read.error = error;
        return read;
    }
    read.status = PasswordFileRead::Status::Ok;
    read.stored = *stored;
    return read;
}

bool WritePasswordFile(const QString& path, const QString& typed, QString* error)
{
    QString why;
    bool missing = false;
    // The read only shows that something readable stands at path; its content is not parsed, so a
    // damaged file is replaced as well.
    if (!paths::ReadWholeFileAt(path, PasswordFileSizeLimit, &why, &missing)) {
        *error = missing ? QStringLiteral("the password file %1 does not exist").arg(path) : why;
        return false;
    }
    // SaltBytes (16) is a multiple of four, so the system generator fills the buffer as four
    // 32-bit words.
    QByteArray salt(SaltBytes, '\0');
    QRandomGenerator::system()->generate(reinterpret_cast<quint32*>(salt.data()),
                                         reinterpret_cast<quint32*>(salt.data() + salt.size()));
    const QByteArray bytes =
        EncodeHashedLayout(EffectivePassword(StoredPasswordForm(typed)), PasswordHashIterations, salt);
    return paths::WriteWholeFileAt(path, bytes, error);
}

} // namespace tarn::link
