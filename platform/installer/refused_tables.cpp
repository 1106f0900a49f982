#include "platform/installer/refused_tables.h"

#include "platform/installer/file_type_rows.h"

namespace tarn::installer {

namespace {

struct RefusedTable {
    const char* table;
    // The column naming the row's component ("Component_") or its file ("File_"),
    // whose component then decides; nullptr: every row takes effect.
    const char* link;
    const char* what;
};

// Tables whose rows do work on Windows that has no counterpart here yet. Tables that
// only describe the installer's own dialogs, costs or signatures have no effect on this
// machine and are not listed.
constexpr RefusedTable RefusedTables[] = {
    {"Class", "Component_", "COM classes"},
    {"TypeLib", "Component_", "type libraries"},
    {"PublishComponent", "Component_", "qualified components"},
    {"RemoveRegistry", "Component_", "registry values to remove"},
    {"Complus", "Component_", "COM+ applications"},
    {"ODBCTranslator", "Component_", "ODBC translators"},
    {"MsiServiceConfig", "Component_", "service settings"},
    {"MsiServiceConfigFailureActions", "Component_", "service failure actions"},
    {"Font", "File_", "fonts"},
    {"LockPermissions", nullptr, "permissions"},
    {"MsiLockPermissionsEx", nullptr, "permissions"},
    {"CCPSearch", nullptr, "searches for compatible products"},
    {"MsiEmbeddedChainer", nullptr, "a chainer of its own"},
    {"MsiEmbeddedUI", nullptr, "an installer interface of its own"},
};

QString componentOfFile(const PackageModel& model, const QString& file)
{
    const FileRow* f = model.file(file);
    return f ? f->component : QString();
}

// An assembly into the global assembly cache: there is none here. A private assembly
// (one with an application file) is only files, which install as any others.
std::optional<QString> refusalOfAssemblies(Database& db, const QSet<QString>& installing)
{
    if (!db.tableExists(QStringLiteral("MsiAssembly")))
        return std::nullopt;
    QVector<Record> assemblies = db.select(QStringLiteral("SELECT `Component_`, `File_Application` FROM `MsiAssembly`"));
    if (assemblies.isEmpty()) // a table without the column holds global assemblies only
        assemblies = db.select(QStringLiteral("SELECT `Component_` FROM `MsiAssembly`"));
    for (const Record& a : assemblies) {
        if (!installing.contains(a.text(1)) || !a.text(2).isEmpty())
            continue;
        QString name = a.text(1);
        if (db.tableExists(QStringLiteral("MsiAssemblyName")))
            for (const Record& n : db.select(
                     QStringLiteral("SELECT `Name`, `Value` FROM `MsiAssemblyName` WHERE `Component_` = ?"),
                     Record::of({a.text(1)})))
                if (n.text(1).compare(QLatin1String("name"), Qt::CaseInsensitive) == 0)
                    name = n.text(2);
        return QStringLiteral("The installer package installs the assembly %1 into the global assembly cache, "
                              "which this machine does not have.")
            .arg(name);
    }
    return std::nullopt;
}

} // namespace

std::optional<QString> refusalOfTables(Database& db, const PackageModel& model, const QSet<QString>& installing)
{
    if (std::optional<QString> assembly = refusalOfAssemblies(db, installing))
        return assembly;
    if (std::optional<QString> fileTypes = refusalOfFileTypes(db, model, installing))
        return fileTypes;
    for (const RefusedTable& t : RefusedTables) {
        const QString table = QString::fromLatin1(t.table);
        if (!db.tableExists(table))
            continue;
        const QString column = t.link ? QString::fromLatin1(t.link) : QStringLiteral("*");
        const QVector<Record> rows = db.select(QStringLiteral("SELECT %1 FROM `%2`").arg(
            t.link ? QLatin1Char('`') + column + QLatin1Char('`') : column, table));
        bool takesEffect = !t.link && !rows.isEmpty();
        for (const Record& r : rows) {
            if (!t.link)
                break;
            const QString component = column == QLatin1String("File_") ? componentOfFile(model, r.text(1)) : r.text(1);
            takesEffect = takesEffect || installing.contains(component);
        }
        if (takesEffect)
            return QStringLiteral("The installer package has rows in its %1 table (%2), which this installer does not "
                                  "carry out.")
                .arg(table, QString::fromLatin1(t.what));
    }
    return std::nullopt;
}

} // namespace tarn::installer
