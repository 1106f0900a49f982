#include "platform/installer/ini_rows.h"

#include "platform/files/whole_file.h"
#include "platform/installer/root_boundary.h"
#include "platform/paths/paths.h"
#include "platform/text/ansi_code_page.h"
#include "platform/text/ini_lines.h"

#include <QDir>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>

namespace tarn::installer {

namespace {

// IniFile actions and their RemoveIniFile counterparts.
constexpr int AddLineAction = 0, CreateLineAction = 1, RemoveLineAction = 2, AddTagAction = 3, RemoveTagAction = 4;

// The INI file's bytes, empty when it is not there, reached by the rule every file of
// the machine root is: a link of another account is not read through.
std::optional<QByteArray> readIniFile(const QString& file, bool* exists, QString* error)
{
    *exists = false;
    const std::optional<files::PlaceBelow> at = paths::ReachInMachineRoot(file, files::MissingFolders::Refuse, error);
    if (!at) {
        // A folder on the way that is not there holds no file; any other refusal stands.
        const QString why = WhyUnreachableInMachineRoot(file);
        if (why.isEmpty())
            return QByteArray();
        *error = why;
        return std::nullopt;
    }
    const files::FileHandle in = files::OpenInFolder(at->folder.get(), at->name, O_RDONLY | O_NONBLOCK | O_NOCTTY, 0, error);
    struct stat st {};
    if (!in && ::fstatat(at->folder.get(), at->name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0 && errno == ENOENT)
        return QByteArray();
    *exists = true;
    if (!in)
        return std::nullopt;
    return files::ReadWholeOpenFile(in.get(), tarn::text::kMaxIniFileBytes, error);
}

QStringList tagsOf(const QString& value)
{
    QStringList tags;
    for (const QString& t : value.split(QLatin1Char(','), Qt::SkipEmptyParts))
        tags.append(t.trimmed());
    return tags;
}

} // namespace

std::optional<QByteArray> editIni(const QByteArray& bytes, IniEdit edit, const QString& section, const QString& key,
                                  const QString& value)
{
    // The file's own line end; CR LF for a new one.
    const bool lf = bytes.contains('\n') && !bytes.contains("\r\n");
    const QString eol = lf ? QStringLiteral("\n") : QStringLiteral("\r\n");
    QString text = tarn::text::DecodeAnsiText(bytes);
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    QStringList lines = text.split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();

    qsizetype sectionAt = -1, sectionEnd = -1, keyAt = -1;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (const auto name = tarn::text::IniSectionOf(lines[i])) {
            if (sectionAt >= 0)
                break;
            if (tarn::text::SameIniName(*name, section))
                sectionAt = sectionEnd = i;
            continue;
        }
        if (sectionAt < 0)
            continue;
        if (!lines[i].trimmed().isEmpty())
            sectionEnd = i;
        const auto lineKey = tarn::text::IniKeyOf(lines[i]);
        if (keyAt < 0 && lineKey && tarn::text::SameIniName(*lineKey, key))
            keyAt = i;
    }
    const QString current = keyAt >= 0 ? lines[keyAt].mid(lines[keyAt].indexOf(QLatin1Char('=')) + 1).trimmed() : QString();
    std::optional<QString> newValue; // nullopt: the line goes
    QStringList tags = tagsOf(current);
    switch (edit) {
    case IniEdit::AddLine:
        newValue = value;
        break;
    case IniEdit::CreateLine:
        if (keyAt >= 0)
            return bytes;
        newValue = value;
        break;
    case IniEdit::AddTag:
        if (!tags.contains(value, Qt::CaseInsensitive))
            tags.append(value);
        newValue = tags.join(QLatin1Char(','));
        break;
    case IniEdit::RemoveLine:
        if (keyAt < 0)
            return bytes;
        break;
    case IniEdit::RemoveOwnLine:
        if (keyAt < 0 || current != value)
            return bytes;
        break;
    case IniEdit::RemoveTag:
        if (keyAt < 0)
            return bytes;
        tags.removeIf([&](const QString& t) { return t.compare(value, Qt::CaseInsensitive) == 0; });
        if (!tags.isEmpty())
            newValue = tags.join(QLatin1Char(','));
        break;
    }
    const QString entry = key + QLatin1Char('=') + newValue.value_or(QString());
    if (newValue && keyAt >= 0)
        lines[keyAt] = entry;
    else if (newValue && sectionAt >= 0)
        lines.insert(sectionEnd + 1, entry);
    else if (newValue)
        lines << QLatin1Char('[') + section + QLatin1Char(']') << entry;
    else {
        lines.removeAt(keyAt);
        // A section left without keys goes with its last key.
        bool empty = true;
        for (qsizetype i = sectionAt + 1; i < lines.size() && empty && !tarn::text::IniSectionOf(lines[i]); ++i)
            empty = lines[i].trimmed().isEmpty();
        if (empty)
            lines.removeAt(sectionAt);
    }
    QString out = lines.join(eol);
    if (!lines.isEmpty())
        out += eol;
    return tarn::text::EncodeAnsiText(out);
}

namespace {

// An IniFile or RemoveIniFile row as this run carries it out.
struct IniRow {
    QString table;
    Record record; // the key, FileName, DirProperty, Section, Key, Value, Action, Component_
    bool undo;     // an IniFile row of a component being removed
    QString folder; // Windows path; empty when the row's folder names nothing
    bool namesNoFolder = false; // its DirProperty is no folder and no property
};

// The rows of the components being installed, and the IniFile rows of those being
// removed, whose folder is named; of one phase, or of both. Without a folder the file
// lies in the Windows folder, as Windows keeps it.
QVector<IniRow> iniRowsNow(const RowContext& rows, std::optional<IniPhase> phase)
{
    QVector<IniRow> out;
    for (const char* table : {"IniFile", "RemoveIniFile"}) {
        const QString name = QString::fromLatin1(table);
        if (!rows.db.tableExists(name))
            continue;
        const bool removal = name == QLatin1String("RemoveIniFile");
        for (const Record& r : rows.db.select(
                 QStringLiteral("SELECT `%1`, `FileName`, `DirProperty`, `Section`, `Key`, `Value`, `Action`, "
                                "`Component_` FROM `%1`")
                     .arg(name))) {
            const QString component = r.text(8);
            const bool undo = !removal && rows.removing.contains(component);
            if (!rows.installing.contains(component) && !undo)
                continue;
            // Lines and tags are taken away before they are written.
            if (phase && (removal || undo) != (*phase == IniPhase::Remove))
                continue;
            const std::optional<QString> folder =
                r.text(3).isEmpty() ? std::optional(paths::specialFolderWindows(paths::SpecialFolder::Windows))
                                    : rows.folderNamed(r.text(3));
            if (!folder)
                out.append(IniRow{name, r, undo, QString(), true});
            else if (!folder->isEmpty())
                out.append(IniRow{name, r, undo, *folder, false});
        }
    }
    return out;
}

} // namespace

std::optional<QString> refusalOfIniRowPaths(const RowContext& rows)
{
    for (const IniRow& row : iniRowsNow(rows, std::nullopt)) {
        if (row.namesNoFolder)
            return RowRefusal(row.table, row.record.text(1), WhyNoFolderNamed(row.record.text(3)));
        if (const QString why = WhyRowPathRefused(row.folder, longName(row.record.text(2))); !why.isEmpty())
            return RowRefusal(row.table, row.record.text(1), why);
    }
    return std::nullopt;
}

bool iniFileRows(RowContext& rows, IniPhase phase, QString* error)
{
    for (const IniRow& row : iniRowsNow(rows, phase)) {
        if (row.namesNoFolder)
            continue; // refused before anything was done
        const Record& r = row.record;
        const QString& name = row.table;
        const bool undo = row.undo;
        const int action = r.integer(7).value_or(-1);
        IniEdit edit;
        if (action == AddLineAction || action == CreateLineAction)
            edit = undo ? IniEdit::RemoveOwnLine : action == AddLineAction ? IniEdit::AddLine : IniEdit::CreateLine;
        else if (action == AddTagAction)
            edit = undo ? IniEdit::RemoveTag : IniEdit::AddTag;
        else if (action == RemoveLineAction)
            edit = IniEdit::RemoveLine;
        else if (action == RemoveTagAction)
            edit = IniEdit::RemoveTag;
        else {
            *error = QStringLiteral("The %1 row %2 has the unknown action %3.").arg(name, r.text(1)).arg(action);
            return false;
        }
        const QString folder = paths::toNative(row.folder);
        if (folder.isEmpty())
            continue;
        const QString file = QDir(folder).filePath(longName(r.text(2)));
        QString readError;
        bool exists = false;
        const std::optional<QByteArray> before = readIniFile(file, &exists, &readError);
        if (!before) {
            *error = QStringLiteral("The INI file %1 cannot be read: %2").arg(file, readError);
            return false;
        }
        if (undo && !exists)
            continue;
        const std::optional<QByteArray> after =
            editIni(*before, edit, rows.format(r.text(4)), rows.format(r.text(5)), rows.format(r.text(6)));
        if (!after) {
            *error = QStringLiteral("The entry %1 of the INI file %2 cannot be written in Windows-1252.")
                         .arg(r.text(5), file);
            return false;
        }
        if (*after == *before && exists)
            continue;
        // A file its last entry has left goes.
        if (after->trimmed().isEmpty() && edit != IniEdit::AddLine && edit != IniEdit::AddTag
            && edit != IniEdit::CreateLine) {
            if (!rows.journal.removeFile(file))
                return false;
            continue;
        }
        const QStringList made = missingFolders(QDir::cleanPath(folder));
        if (!rows.journal.makeFolder(folder) || !rows.journal.placeBytes(*after, file, Placing::Edit))
            return false;
        rows.folders.append(made);
    }
    return true;
}

} // namespace tarn::installer
