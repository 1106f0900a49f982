#include "platform/installer/installed_file_record.h"

#include <algorithm>

namespace tarn::installer {

namespace {

constexpr qint64 NsPerSecond = 1000000000;

qint64 modifiedNsOf(const struct stat& status)
{
    return qint64(status.st_mtim.tv_sec) * NsPerSecond + qint64(status.st_mtim.tv_nsec);
}

// The key of a Windows path, whatever its case. A package's paths are nearly always
// ASCII, lowered here without the Unicode tables that a record of many thousand files
// would otherwise go through for each.
QString recordKeyOf(const QString& windowsPath)
{
    bool upper = false;
    for (const QChar c : windowsPath) {
        if (c.unicode() >= 0x80)
            return windowsPath.toLower();
        upper = upper || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'));
    }
    if (!upper)
        return windowsPath;
    QString key = windowsPath;
    for (QChar& c : key)
        if (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
            c = QChar(c.unicode() + ('a' - 'A'));
    return key;
}

} // namespace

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
    for (const QString& line : lines) {
        const QStringList fields = line.split(QLatin1Char('\t'));
        if (fields.size() != 4 || fields[0].isEmpty())
            continue;
        bool sizeOk = false, timeOk = false;
        const InstalledFileState state{fields[1].toLongLong(&sizeOk), fields[2].toLongLong(&timeOk), fields[3]};
        if (sizeOk && timeOk)
            record.set(fields[0], state);
    }
    return record;
}

QStringList InstalledFileRecord::lines() const
{
    QStringList out;
    out.reserve(states_.size());
    for (const auto& [path, state] : states_)
        out.append(QStringList{path, QString::number(state.size), QString::number(state.modifiedNs), state.packageCode}
                       .join(QLatin1Char('\t')));
    std::sort(out.begin(), out.end());
    return out;
}

std::optional<InstalledFileState> InstalledFileRecord::find(const QString& windowsPath) const
{
    const auto it = states_.constFind(recordKeyOf(windowsPath));
    if (it == states_.cend())
        return std::nullopt;
    return it->second;
}

void InstalledFileRecord::set(const QString& windowsPath, const InstalledFileState& state)
{
    states_.insert(recordKeyOf(windowsPath), {windowsPath, state});
}

} // namespace tarn::installer
