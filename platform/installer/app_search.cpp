#include "platform/installer/app_search.h"

#include "platform/paths/paths.h"

#include <QFileInfo>

namespace tarn::installer {

namespace {

using registry::Value;

constexpr int DirectoryType = 0, FileType = 1, RawType = 2;

QString asFolderPath(QString path)
{
    if (!path.endsWith(QLatin1Char('\\')))
        path += QLatin1Char('\\');
    return path;
}

// A registry value as the installer hands a raw value to a property.
QString rawText(const Value& v)
{
    switch (v.type) {
    case registry::ValueType::DWord:
        return QStringLiteral("#%1").arg(v.dword);
    case registry::ValueType::QWord:
        return QStringLiteral("#%1").arg(v.qword);
    case registry::ValueType::ExpandString:
        return QStringLiteral("#%") + v.text;
    case registry::ValueType::Binary:
        return QStringLiteral("#x") + QString::fromLatin1(v.bytes.toHex().toUpper());
    case registry::ValueType::MultiString:
        return v.strings.join(QChar(0));
    case registry::ValueType::String:
        break;
    }
    return v.text.startsWith(QLatin1Char('#')) ? QLatin1Char('#') + v.text : v.text;
}

std::optional<registry::Root> locatorRoot(int root)
{
    switch (root) {
    case 0:
        return registry::Root::ClassesRoot;
    case 1:
        return registry::Root::CurrentUser;
    case 2:
        return registry::Root::LocalMachine;
    case 3:
        return registry::Root::Users;
    default:
        return std::nullopt;
    }
}

} // namespace

std::optional<QString> runAppSearch(const registry::Registry& reg, Database& db, QMap<QString, QString>& props,
                                    const std::function<QString(const QString&)>& format)
{
    if (!db.tableExists(QStringLiteral("AppSearch")))
        return std::nullopt;
    auto rowsFor = [&](const char* table, const char* columns, const QString& signature) {
        if (!db.tableExists(QString::fromLatin1(table)))
            return QVector<Record>();
        return db.select(QStringLiteral("SELECT %1 FROM `%2` WHERE `Signature_` = ?")
                             .arg(QString::fromLatin1(columns), QString::fromLatin1(table)),
                         Record::of({signature}));
    };
    for (const Record& search : db.select(QStringLiteral("SELECT `Property`, `Signature_` FROM `AppSearch`"))) {
        const QString property = search.text(1), signature = search.text(2);
        auto refuse = [&](const QString& why) {
            return QStringLiteral("The installer package searches the machine for %1 (%2), which this installer "
                                  "does not do.")
                .arg(signature, why);
        };
        // A file signature describes what to look for by version and size: not made here.
        if (db.tableExists(QStringLiteral("Signature"))
            && !db.select(QStringLiteral("SELECT `Signature` FROM `Signature` WHERE `Signature` = ?"),
                          Record::of({signature}))
                    .isEmpty())
            return refuse(QStringLiteral("a file signature"));
        for (const char* table : {"CompLocator", "IniLocator"})
            if (!rowsFor(table, "`Signature_`", signature).isEmpty())
                return refuse(QStringLiteral("table %1").arg(QString::fromLatin1(table)));
        std::optional<QString> found;
        for (const Record& r : rowsFor("RegLocator", "`Root`, `Key`, `Name`, `Type`", signature)) {
            const std::optional<registry::Root> root = locatorRoot(r.integer(1).value_or(-1));
            const int type = r.integer(4).value_or(0) & 0x0F;
            const std::optional<Value> v =
                root ? reg.value(*root, format(r.text(2)), r.isNull(3) ? QString() : format(r.text(3))) : std::nullopt;
            if (!v)
                continue;
            if (type == RawType)
                found = rawText(*v);
            else if (type == DirectoryType && QFileInfo(paths::toNative(v->text)).isDir())
                found = asFolderPath(v->text);
            else if (type == FileType && QFileInfo(paths::toNative(v->text)).isFile())
                found = v->text;
        }
        for (const Record& r : rowsFor("DrLocator", "`Parent`, `Path`, `Depth`", signature)) {
            if (!r.text(1).isEmpty() || r.integer(3).value_or(0) > 0)
                return refuse(QStringLiteral("a folder searched below another or in depth"));
            const QString path = format(r.text(2));
            if (!path.isEmpty() && QFileInfo(paths::toNative(path)).isDir())
                found = asFolderPath(path);
        }
        if (found)
            props.insert(property, *found);
    }
    return std::nullopt;
}

} // namespace tarn::installer
