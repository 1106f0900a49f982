/*
 * Computes and formats the disk-space figures for the installed product. A component's size comes
 * from the name/size pairs in ComponentSizes. The required space adds up the components that are
 * selected and not deleted. Free space comes from statvfs on the nearest existing folder of
 * TARGETDIR. The remaining space subtracts what the selection adds beyond baseSize. Each Format
 * function passes its number through FormatByteSize.
 */
#include "setup/shell/disk_space.h"

#include "platform/files/below_folder.h"
#include "platform/paths/native_files.h"
#include "platform/paths/paths.h"
#include "setup/engine/message_table.h"
#include "setup/engine/script_variables.h"

#include <QDir>
#include <QFileInfo>

#include <sys/statvfs.h>

namespace tarn::setup {

QString FormatByteSize(qint64 bytes, const MessageTable& messages)
{
    Message unit = Message::BytesUnit;
    qint64 n = bytes;
    // From 1 GiB upward the size is shown in megabyte units, and from 1 MiB upward in kilobytes,
    // with integer division. For example, 3,221,225,472 bytes becomes 3072 in megabyte units.
    // Negative values stay in bytes.
    if (n >= 1073741824LL) {
        unit = Message::MegabytesUnit;
        n /= 1048576LL;
    } else if (n >= 1048576LL) {
        unit = Message::KilobytesUnit;
        n /= 1024LL;
    }
    const bool negative = n < 0;
    // The magnitude as unsigned, so that the most negative number has one too.
    const quint64 magnitude = negative ? 0 - static_cast<quint64>(n) : static_cast<quint64>(n);
    const QString digits = QString::number(magnitude);
    QString grouped;
    for (qsizetype i = 0; i < digits.size(); ++i) {
        // A comma goes before each group of three digits counted from the right, so 1234567
        // becomes "1,234,567".
        if (i > 0 && (digits.size() - i) % 3 == 0)
            grouped += u',';
        grouped += digits.at(i);
    }
    return (negative ? QStringLiteral("-") : QString()) + grouped + u' ' + messages.text(unit);
}

qint64 GetComponentSize(const ComponentModel& model, const QString& name)
{
    const QStringList& sizes = model.ComponentSizes;
    // Names stand at even positions, sizes after them: a size never matches a name.
    for (qsizetype i = 0; i < sizes.size(); i += 2) {
        if (sizes.at(i).compare(name, Qt::CaseInsensitive) != 0)
            continue;
        // A name at the end with no size after it counts as 0, and so does a size that does not
        // parse.
        if (i + 1 >= sizes.size())
            return 0;
        bool ok = false;
        const qint64 size = sizes.at(i + 1).trimmed().toLongLong(&ok);
        return ok ? size : 0;
    }
    return 0;
}

qint64 GetRequiredSpace(const ComponentModel& model)
{
    qint64 total = 0;
    for (qsizetype i = 0; i < model.ComponentNames.size(); ++i) {
        const QString& name = model.ComponentNames.at(i);
        // A component with no selection entry counts as not selected.
        const bool selected = i < model.ComponentSelected.size() && ScriptTextToBool(model.ComponentSelected.at(i));
        if (selected && !model.DeletedComponents.contains(name, Qt::CaseInsensitive))
            total += GetComponentSize(model, name);
    }
    return total;
}

qint64 GetDriveFreeSpace(const QString& nativePath)
{
    if (nativePath.isEmpty())
        return -1;
    QFileInfo info(nativePath);
    QString folder = info.absoluteFilePath();
    // The target folder may not exist yet, so the walk goes up to the nearest entry that does.
    // Reaching the top without finding one gives -1.
    while (!tarn::paths::EntryAt(folder)) {
        const QString parent = QFileInfo(folder).absolutePath();
        if (parent == folder)
            return -1;
        folder = parent;
    }
    // Asked of the folder reached from the machine root's handle below it.
    const tarn::files::FileHandle at = tarn::paths::OpenFolderAt(folder, tarn::files::MissingFolders::Refuse, nullptr);
    struct statvfs fs {};
    if (!at || ::fstatvfs(at.get(), &fs) != 0)
        return -1;
    // The result is the blocks available to unprivileged users times the fragment size, for
    // example 1000 × 4096 = 4,096,000 bytes.
    return static_cast<qint64>(fs.f_bavail) * static_cast<qint64>(fs.f_frsize);
}

qint64 GetTargetFreeSpace(const ScriptVariables& variables)
{
    const QString target = variables.GetExpandedVariable(QStringLiteral("TARGETDIR"));
    if (target.isEmpty())
        return -1;
    // TARGETDIR is in Windows form, so it is converted to a native path first.
    return GetDriveFreeSpace(tarn::paths::toNative(target));
}

qint64 GetRemainingSpace(const ComponentModel& model, const ScriptVariables& variables)
{
    // What the installed selection takes is on the drive already.
    return GetTargetFreeSpace(variables) - (GetRequiredSpace(model) - model.baseSize);
}

QString FormatAvailableSpace(const ScriptVariables& variables, const MessageTable& messages)
{
    return FormatByteSize(GetTargetFreeSpace(variables), messages);
}

QString FormatRequiredSpace(const ComponentModel& model, const MessageTable& messages)
{
    return FormatByteSize(GetRequiredSpace(model), messages);
}

QString FormatRemainingSpace(const ComponentModel& model, const ScriptVariables& variables, const MessageTable& messages)
{
    return FormatByteSize(GetRemainingSpace(model, variables), messages);
}

QString FormatComponentSize(const ComponentModel& model, const QString& name, const MessageTable& messages)
{
    return FormatByteSize(GetComponentSize(model, name), messages);
}

} // namespace tarn::setup
