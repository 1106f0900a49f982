#include "platform/installer/file_type_rows.h"

#include "platform/installer/desktop_entry.h"
#include "platform/installer/desktop_export.h"
#include "platform/installer/icon_pictures.h"
#include "platform/paths/paths.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QXmlStreamWriter>

#include <algorithm>

namespace tarn::installer {

namespace {

using registry::Root;
using registry::Value;

struct VerbRow {
    QString verb;
    std::optional<int> sequence;
    QString command, argument; // formatted
};

struct FileType {
    QString extension, component, progId, mimeType;
    QString description, icon; // of its ProgId
    int iconIndex = 0;
    QVector<VerbRow> verbs;
    QList<QPair<QString, QString>> contentTypes; // MIME rows: content type, class id
};

// Extensions and verbs name registry keys and, exported, file names and globs: a name
// that would reach into another key or stand for more than one extension is refused.
bool plainKeyName(const QString& name)
{
    static const QRegularExpression unsafe(QStringLiteral("[\\\\/*?\\[\\]\\s\\x00-\\x1f]"));
    return !name.isEmpty() && !name.contains(unsafe);
}

// "type/subtype" of the media type grammar.
bool isMediaType(const QString& type)
{
    static const QRegularExpression mediaType(
        QStringLiteral("^[A-Za-z0-9][A-Za-z0-9!#$&^_.+-]*/[A-Za-z0-9][A-Za-z0-9!#$&^_.+-]*$"));
    return mediaType.match(type).hasMatch();
}

// The file types of the components given, as the tables describe them (the verbs'
// text formatted when `format` is given).
QVector<FileType> readFileTypes(Database& db, const QSet<QString>& components,
                                const std::function<QString(const QString&)>& format)
{
    QVector<FileType> types;
    if (!db.tableExists(QStringLiteral("Extension")))
        return types;
    const bool verbs = db.tableExists(QStringLiteral("Verb"));
    const bool progIds = db.tableExists(QStringLiteral("ProgId"));
    const bool mime = db.tableExists(QStringLiteral("MIME"));
    const auto formatted = [&](const QString& text) { return format ? format(text) : text; };
    for (const Record& e : db.select(QStringLiteral("SELECT `Extension`, `Component_`, `ProgId_`, `MIME_` FROM `Extension`"))) {
        if (!components.contains(e.text(2)))
            continue;
        FileType type;
        type.extension = e.text(1);
        type.component = e.text(2);
        type.progId = e.text(3);
        type.mimeType = e.text(4);
        if (progIds && !type.progId.isEmpty())
            for (const Record& p : db.select(QStringLiteral("SELECT `Description`, `Icon_`, `IconIndex` FROM `ProgId` "
                                                            "WHERE `ProgId` = ?"),
                                             Record::of({type.progId}))) {
                type.description = p.text(1);
                type.icon = p.text(2);
                type.iconIndex = p.integer(3).value_or(0);
            }
        if (verbs)
            for (const Record& v : db.select(QStringLiteral("SELECT `Verb`, `Sequence`, `Command`, `Argument` FROM `Verb` "
                                                            "WHERE `Extension_` = ?"),
                                             Record::of({type.extension})))
                type.verbs.append({v.text(1), v.isNull(2) ? std::nullopt : v.integer(2), formatted(v.text(3)),
                                   formatted(v.text(4))});
        if (mime)
            for (const Record& m : db.select(QStringLiteral("SELECT `ContentType`, `CLSID` FROM `MIME` WHERE `Extension_` = ?"),
                                             Record::of({type.extension})))
                type.contentTypes.append({m.text(1), m.text(2)});
        types.append(type);
    }
    return types;
}

// The verb that opening a file runs: the one of the lowest sequence, as Windows makes
// it the shell's default; without sequences "open", else the first.
const VerbRow* defaultVerb(const FileType& type)
{
    const VerbRow* best = nullptr;
    for (const VerbRow& v : type.verbs)
        if (v.sequence && (!best || *v.sequence < *best->sequence))
            best = &v;
    if (best)
        return best;
    for (const VerbRow& v : type.verbs)
        if (v.verb.compare(QLatin1String("open"), Qt::CaseInsensitive) == 0)
            return &v;
    return type.verbs.isEmpty() ? nullptr : &type.verbs.first();
}

// The menu text of a verb without its access key mark ("&Open" -> "Open", "&&" -> "&").
QString menuText(const QString& command)
{
    QString out;
    for (qsizetype i = 0; i < command.size(); ++i) {
        if (command[i] == QLatin1Char('&') && i + 1 < command.size())
            ++i;
        else if (command[i] == QLatin1Char('&'))
            continue;
        out += command[i];
    }
    return out;
}

// What the desktop calls files of the type: the ProgId's description, else one made
// of the extension ("TLOG file").
QString typeDescription(const FileType& type)
{
    return !type.description.isEmpty() ? type.description : type.extension.toUpper() + QStringLiteral(" file");
}

class FileTypeWriter {
public:
    explicit FileTypeWriter(RowContext& rows) : rows_(rows)
    {
        allUsers_ = !rows.props.value(QStringLiteral("ALLUSERS")).isEmpty();
        root_ = allUsers_ ? Root::LocalMachine : Root::CurrentUser;
        product_ = rows.props.value(QStringLiteral("ProductName"));
        data_ = DesktopDataFolder(allUsers_);
    }

    bool write(const FileType& type);

private:
    bool set(const QString& component, const QString& key, const QString& name, const QString& text)
    {
        const QString full = QStringLiteral("Software\\Classes\\") + key;
        if (!rows_.journal.setValue(root_, full, name, Value::fromString(text)))
            return false;
        rows_.recordValue(component, root_, full, name);
        return true;
    }
    bool place(const QString& component, const QByteArray& bytes, const QString& native)
    {
        if (!rows_.journal.placeBytes(bytes, native))
            return false;
        rows_.recordFile(component, native);
        return true;
    }
    QString keyFile(const QString& component) const;
    QString iconFile(const FileType& type);
    bool exportMimeType(const FileType& type, const QString& mimeType);
    bool exportVerb(const FileType& type, const QString& mimeType);

    RowContext& rows_;
    bool allUsers_ = false;
    Root root_ = Root::CurrentUser;
    QString product_, data_;
};

// The component's key file (a Windows path), which a verb's command starts.
QString FileTypeWriter::keyFile(const QString& component) const
{
    const ComponentRow* c = rows_.model.component(component);
    return c && !c->keyPath.isEmpty() ? rows_.format(QStringLiteral("[#%1]").arg(c->keyPath)) : QString();
}

// The ProgId's icon, installed where Windows keeps a product's icons (the Installer
// folder's folder of the product); its Windows path, or empty when it cannot be put.
QString FileTypeWriter::iconFile(const FileType& type)
{
    const QString windows = paths::specialFolderWindows(paths::SpecialFolder::Windows) + QStringLiteral("\\Installer\\")
                            + rows_.props.value(QStringLiteral("ProductCode")).toUpper() + QLatin1Char('\\') + type.icon;
    const QString native = paths::toNative(windows);
    rows_.folders.append(missingFolders(QFileInfo(native).path()));
    return place(type.component, rows_.model.icons.value(type.icon), native) ? windows : QString();
}

bool FileTypeWriter::write(const FileType& type)
{
    const QString ext = QLatin1Char('.') + type.extension;
    if (!type.progId.isEmpty() && !set(type.component, ext, QString(), type.progId))
        return false;
    if (!type.mimeType.isEmpty() && !set(type.component, ext, QStringLiteral("Content Type"), type.mimeType))
        return false;
    // The verbs belong to the ProgId when the extension has one, else to the extension.
    const QString owner = type.progId.isEmpty() ? ext : type.progId;
    if (!type.progId.isEmpty() && !type.description.isEmpty() && !set(type.component, owner, QString(), type.description))
        return false;
    if (rows_.model.icons.contains(type.icon)) {
        const QString icon = iconFile(type);
        if (icon.isEmpty())
            return false;
        if (!set(type.component, owner + QStringLiteral("\\DefaultIcon"), QString(),
                 icon + QLatin1Char(',') + QString::number(type.iconIndex)))
            return false;
    }
    const QString program = keyFile(type.component);
    for (const VerbRow& v : type.verbs) {
        const QString verbKey = owner + QStringLiteral("\\shell\\") + v.verb;
        if (!v.command.isEmpty() && !set(type.component, verbKey, QString(), v.command))
            return false;
        QString command = QLatin1Char('"') + program + QLatin1Char('"');
        if (!v.argument.isEmpty())
            command += QLatin1Char(' ') + v.argument;
        if (!set(type.component, verbKey + QStringLiteral("\\command"), QString(), command))
            return false;
    }
    const VerbRow* first = nullptr;
    for (const VerbRow& v : type.verbs)
        if (v.sequence && (!first || *v.sequence < *first->sequence))
            first = &v;
    if (first && !set(type.component, owner + QStringLiteral("\\shell"), QString(), first->verb))
        return false;
    for (const auto& [contentType, classId] : type.contentTypes) {
        const QString key = QStringLiteral("MIME\\Database\\Content Type\\") + contentType;
        if (!set(type.component, key, QStringLiteral("Extension"), ext))
            return false;
        if (!classId.isEmpty() && !set(type.component, key, QStringLiteral("CLSID"), classId))
            return false;
    }
    // The desktop knows the type by the media type the package gives it, or by one of
    // the product's own.
    const QString mimeType = isMediaType(type.mimeType)
        ? type.mimeType.toLower()
        : QStringLiteral("application/x-") + DesktopExportName({product_, type.extension}, QString());
    return exportMimeType(type, mimeType) && exportVerb(type, mimeType);
}

// A shared-mime-info package of the product that declares the extension's files to be
// of the type: "*.ext", matched without regard to case as Windows matches extensions.
bool FileTypeWriter::exportMimeType(const FileType& type, const QString& mimeType)
{
    const QString name = DesktopExportName({product_, type.extension}, QStringLiteral(".xml"));
    if (name.isEmpty())
        return true;
    QByteArray xml;
    QXmlStreamWriter out(&xml);
    out.setAutoFormatting(true);
    out.writeStartDocument();
    out.writeDefaultNamespace(QStringLiteral("http://www.freedesktop.org/standards/shared-mime-info"));
    out.writeStartElement(QStringLiteral("mime-info"));
    out.writeStartElement(QStringLiteral("mime-type"));
    out.writeAttribute(QStringLiteral("type"), mimeType);
    // Only a type of the product's own is described: a known type keeps the desktop's
    // description.
    if (mimeType != type.mimeType.toLower()) {
        out.writeTextElement(QStringLiteral("comment"), typeDescription(type));
    }
    out.writeEmptyElement(QStringLiteral("glob"));
    out.writeAttribute(QStringLiteral("pattern"), QStringLiteral("*.") + type.extension);
    out.writeEndElement();
    out.writeEndElement();
    out.writeEndDocument();
    return place(type.component, xml, data_ + QStringLiteral("/mime/packages/") + name);
}

// The desktop entry of the default verb: it runs the installed program in this machine
// root with the file, and carries the ProgId's icon into the desktop's icon theme.
bool FileTypeWriter::exportVerb(const FileType& type, const QString& mimeType)
{
    const VerbRow* verb = defaultVerb(type);
    if (!verb)
        return true;
    const QString name = DesktopExportName({product_, type.extension, verb->verb}, QStringLiteral(".desktop"));
    if (name.isEmpty())
        return true;
    DesktopEntry entry;
    entry.name = product_.isEmpty() ? type.progId : product_;
    // The verb's menu text says what the entry does, the type's description with what:
    // "Open with Gadget (Gadget Document)".
    const QString action = menuText(verb->command);
    entry.comment = action.isEmpty() ? typeDescription(type)
                                     : action + QStringLiteral(" (") + typeDescription(type) + QLatin1Char(')');
    entry.program = paths::toNative(keyFile(type.component));
    entry.arguments = verb->argument;
    entry.machineRoot = paths::machineRoot();
    entry.mimeType = mimeType;
    const QString iconName = DesktopExportName({product_, type.icon}, QString());
    for (const IconPicture& picture : IconPictures(rows_.model.icons.value(type.icon))) {
        if (!place(type.component, picture.png, DesktopIconPathIn(data_, iconName, picture.size)))
            return false;
        entry.icon = iconName;
    }
    return place(type.component, DesktopEntryText(entry).toUtf8(), data_ + QStringLiteral("/applications/") + name);
}

} // namespace

std::optional<QString> refusalOfFileTypes(Database& db, const PackageModel& model, const QSet<QString>& installing)
{
    for (const FileType& type : readFileTypes(db, installing, nullptr)) {
        if (!plainKeyName(type.extension))
            return QStringLiteral("The installer package's file type \"%1\" is no plain extension.").arg(type.extension);
        if (!type.progId.isEmpty() && (type.progId.contains(QLatin1Char('\\')) || type.progId.contains(QChar(0))))
            return QStringLiteral("The installer package's ProgId \"%1\" is no plain key name.").arg(type.progId);
        for (const VerbRow& v : type.verbs)
            if (!plainKeyName(v.verb))
                return QStringLiteral("The installer package's verb \"%1\" of the file type %2 is no plain name.")
                    .arg(v.verb, type.extension);
        for (const auto& [contentType, classId] : type.contentTypes)
            if (contentType.contains(QLatin1Char('\\')) || contentType.contains(QChar(0)))
                return QStringLiteral("The installer package's content type \"%1\" is no plain key name.").arg(contentType);
        const ComponentRow* c = model.component(type.component);
        if (!type.verbs.isEmpty() && !(c && model.keyFile(*c)))
            return QStringLiteral("The installer package's file type %1 has verbs, but its component %2 has no key file "
                                  "to open its files with.")
                .arg(type.extension, type.component);
    }
    return std::nullopt;
}

bool fileTypeRows(RowContext& rows)
{
    const QVector<FileType> types = readFileTypes(rows.db, rows.installing, rows.format);
    if (types.isEmpty())
        return true;
    FileTypeWriter writer(rows);
    for (const FileType& type : types)
        if (!writer.write(type))
            return false;
    return true;
}

} // namespace tarn::installer
