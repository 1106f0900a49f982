#include "platform/installer/installed_file_record.h"

#include <QStringView>
#include <QVarLengthArray>

#include <algorithm>
#include <charconv>

namespace tarn::installer {

namespace {

constexpr qint64 NsPerSecond = 1000000000;

qint64 modifiedNsOf(const struct stat& status)
{
    return qint64(status.st_mtim.tv_sec) * NsPerSecond + qint64(status.st_mtim.tv_nsec);
}

bool isAscii(const QString& text)
{
    return std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() < 0x80; });
}

char16_t lowerAscii(QChar c)
{
    return c >= QLatin1Char('A') && c <= QLatin1Char('Z') ? char16_t(c.unicode() + ('a' - 'A')) : c.unicode();
}

} // namespace

// Keys are compared and hashed by their paths' lower-case forms. A package's paths are
// nearly always ASCII, whose lower-case form is read here letter by letter, without
// making it and without the Unicode tables that a record of many thousand files would
// otherwise go through for each; any other path is lowered whole.
bool operator==(const InstalledFileRecord::Key& a, const InstalledFileRecord::Key& b)
{
    if (!isAscii(a.path) || !isAscii(b.path))
        return a.path.toLower() == b.path.toLower();
    return a.path.size() == b.path.size()
           && std::equal(a.path.cbegin(), a.path.cend(), b.path.cbegin(),
                         [](QChar x, QChar y) { return lowerAscii(x) == lowerAscii(y); });
}

size_t qHash(const InstalledFileRecord::Key& key, size_t seed)
{
    if (!isAscii(key.path))
        return qHash(key.path.toLower(), seed);
    QVarLengthArray<char16_t, 512> lower(key.path.size());
    std::transform(key.path.cbegin(), key.path.cend(), lower.begin(), lowerAscii);
    return qHash(QStringView(lower.data(), lower.size()), seed);
}

InstalledFileState InstalledFileState::of(const struct stat& status, const QString& packageCode)
{
    return InstalledFileState{qint64(status.st_size), modifiedNsOf(status), packageCode};
}

bool InstalledFileState::sameAs(const struct stat& status) const
{
    return size == qint64(status.st_size) && modifiedNs == modifiedNsOf(status);
}

QString InstalledFileRecord::valueName()
{
    return QStringLiteral("FileStates");
}

InstalledFileRecord InstalledFileRecord::fromLines(const QStringList& lines)
{
    InstalledFileRecord record;
    record.states_.reserve(lines.size());
    // Nearly every file was placed by the same package: its code is held once for all.
    // Each line's fields are read where they stand: a record holds a line for each of a
    // product's files, and only the path is kept as a text of its own.
    QString packageCode;
    for (const QString& line : lines) {
        const qsizetype first = line.indexOf(QLatin1Char('\t'));
        const qsizetype second = first < 0 ? -1 : line.indexOf(QLatin1Char('\t'), first + 1);
        const qsizetype third = second < 0 ? -1 : line.indexOf(QLatin1Char('\t'), second + 1);
        // Four fields, the path not empty.
        if (first <= 0 || third < 0 || line.indexOf(QLatin1Char('\t'), third + 1) >= 0)
            continue;
        const QStringView fields(line);
        if (const QStringView code = fields.sliced(third + 1); code != packageCode)
            packageCode = code.toString();
        bool sizeOk = false, timeOk = false;
        const InstalledFileState state{fields.sliced(first + 1, second - first - 1).toLongLong(&sizeOk),
                                       fields.sliced(second + 1, third - second - 1).toLongLong(&timeOk), packageCode};
        if (sizeOk && timeOk)
            record.set(line.left(first), state);
    }
    return record;
}

QStringList InstalledFileRecord::lines() const
{
    QStringList out;
    out.reserve(states_.size());
    // Each line made whole in one piece: a record holds a line for each of a product's
    // files.
    for (auto it = states_.cbegin(); it != states_.cend(); ++it) {
        const QString& path = it.key().path;
        const InstalledFileState& state = it.value();
        // The numbers as their decimal digits, without a text of their own for each.
        char digits[2][24];
        const char* sizeEnd = std::to_chars(digits[0], digits[0] + sizeof digits[0], state.size).ptr;
        const char* modifiedEnd = std::to_chars(digits[1], digits[1] + sizeof digits[1], state.modifiedNs).ptr;
        const QLatin1StringView size(digits[0], sizeEnd), modified(digits[1], modifiedEnd);
        QString line;
        line.reserve(path.size() + size.size() + modified.size() + state.packageCode.size() + 3);
        line.append(path).append(QLatin1Char('\t')).append(size).append(QLatin1Char('\t')).append(modified);
        out.append(line.append(QLatin1Char('\t')).append(state.packageCode));
    }
    std::sort(out.begin(), out.end());
    return out;
}

std::optional<InstalledFileState> InstalledFileRecord::find(const QString& windowsPath) const
{
    const auto it = states_.constFind(Key{windowsPath});
    if (it == states_.cend())
        return std::nullopt;
    return *it;
}

const QString& InstalledFileRecord::heldPath(const QString& windowsPath) const
{
    const auto it = states_.constFind(Key{windowsPath});
    return it != states_.cend() && it.key().path == windowsPath ? it.key().path : windowsPath;
}

void InstalledFileRecord::set(const QString& windowsPath, const InstalledFileState& state)
{
    // The path keeps the case it was last set with.
    const auto it = states_.find(Key{windowsPath});
    if (it != states_.end() && it.key().path == windowsPath) {
        *it = state;
        return;
    }
    if (it != states_.end())
        states_.erase(it);
    states_.insert(Key{windowsPath}, state);
}

} // namespace tarn::installer
