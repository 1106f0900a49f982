#include "platform/installer/desktop_export.h"

#include "platform/paths/paths.h"

#include <QDir>
#include <QFileInfo>

#include <unistd.h>

namespace tarn::installer {

namespace {

using paths::SpecialFolder;

bool inside(const QString& path, SpecialFolder folder)
{
    const QString base = QDir::cleanPath(paths::specialFolder(folder));
    return !base.isEmpty() && QDir::cleanPath(path).startsWith(base + u'/');
}

// Letters and digits of the name in lower case, every other run of characters one "-":
// no name can reach outside the applications folder.
QString idPart(const QString& name)
{
    QString out;
    for (const QChar c : name.toLower()) {
        if ((c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9'))
            out += c;
        else if (!out.endsWith(u'-'))
            out += u'-';
    }
    while (out.startsWith(u'-'))
        out.remove(0, 1);
    while (out.endsWith(u'-'))
        out.chop(1);
    return out;
}

QString absoluteOr(const QString& value, const QString& fallback)
{
    return !value.isEmpty() && QDir::isAbsolutePath(value) ? value : fallback;
}

QString userApplications()
{
    const QString data = absoluteOr(qEnvironmentVariable("XDG_DATA_HOME"), QDir::homePath() + QStringLiteral("/.local/share"));
    return data + QStringLiteral("/applications");
}

QString systemApplications()
{
    QString first;
    for (const QString& folder : qEnvironmentVariable("XDG_DATA_DIRS").split(u':', Qt::SkipEmptyParts))
        if (QDir::isAbsolutePath(folder)) {
            first = folder;
            break;
        }
    return absoluteOr(first, QStringLiteral("/usr/local/share")) + QStringLiteral("/applications");
}

// The folder, or the nearest folder above it that exists, may be written by this process.
bool writable(const QString& folder)
{
    QString probe = folder;
    while (!QFileInfo(probe).isDir() && QFileInfo(probe).path() != probe)
        probe = QFileInfo(probe).path();
    return ::access(QFile::encodeName(probe).constData(), W_OK) == 0;
}

} // namespace

QString DesktopExportPath(const QString& entryNative, const QString& productName)
{
    const bool allUsers = inside(entryNative, SpecialFolder::CommonStartMenu)
        || inside(entryNative, SpecialFolder::CommonPrograms) || inside(entryNative, SpecialFolder::CommonDesktop);
    const bool oneUser = inside(entryNative, SpecialFolder::StartMenu) || inside(entryNative, SpecialFolder::Programs)
        || inside(entryNative, SpecialFolder::Desktop);
    if (!allUsers && !oneUser)
        return {};
    const QString entry = idPart(QFileInfo(entryNative).completeBaseName());
    if (entry.isEmpty())
        return {};
    const QString product = idPart(productName);
    const QString name = (product.isEmpty() ? entry : product + u'-' + entry) + QStringLiteral(".desktop");
    const QString system = systemApplications();
    const QString folder = allUsers && writable(system) ? system : userApplications();
    return folder + u'/' + name;
}

QStringList DesktopExportFolders()
{
    return {systemApplications(), userApplications()};
}

} // namespace tarn::installer
