/*
 * Carries out the service and ODBC rows of a package after an installation or removal; the
 * package's tables database is found at a native path. The package model's properties tell which
 * script commands ran and with what values. collectServiceCommands turns "Control Service" and
 * "Install Service" commands into work, and one RowRun holds the context, the model and the
 * direction for every step. The steps run in a fixed order: stop, delete, install units, ODBC,
 * start. Every refusal goes to the trace log; nothing is returned.
 */
#include "setup/services/service_rows.h"
#include "platform/files/new_folder.h"
#include "platform/files/whole_file.h"

#include "platform/installer/install_condition.h"
#include "platform/installer/msi_database.h"
#include "platform/installer/package_model.h"
#include "platform/installer/product_store.h"
#include "platform/paths/paths.h"
#include "platform/registry/registry.h"
#include "setup/engine/engine_context.h"
#include "setup/engine/integer_text.h"
#include "setup/services/odbc_setup.h"
#include "setup/services/service_commands.h"
#include "setup/services/service_unit.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace tarn::setup {

namespace {

using tarn::installer::Database;
using tarn::installer::PackageModel;
using tarn::installer::Record;

// Events of "Control Service" (an or-ed number): on installation, on removal.
constexpr qint32 kStartOnInstall = 0x01, kStopOnInstall = 0x02, kDeleteOnInstall = 0x08;
// Each flag is one bit, so one events value can ask for several steps; each controlServices pass
// tests only one of them.
constexpr qint32 kStartOnRemove = 0x10, kStopOnRemove = 0x20, kDeleteOnRemove = 0x80;

struct ServiceControl {
    QString name;
    qint32 events = 0;
};

struct ServiceWork {
    QList<ServiceControl> controls;
    QList<ServiceDefinition> installs;
};

// The model is owned here, so every later property() and formatted() call sees the quote rewrite
// done in the constructor.
class RowRun {
public:
    RowRun(EngineContext& ctx, PackageModel model, bool install)
        : m_ctx(ctx), m_model(std::move(model)), m_install(install)
    {
        // The package's actions read quotes as "$QUOTE$": here they are quotes again.
        for (auto it = m_model.properties.begin(); it != m_model.properties.end(); ++it)
            it.value().replace(QLatin1String("$QUOTE$"), QLatin1String("'"));
    }

    void note(const QString& line) { m_ctx.services().WriteTraceLog(line); }
    QString property(const QString& name) const { return m_model.properties.value(name); }
    const PackageModel& model() const { return m_model; }
    bool installing() const { return m_install; }

    // "[NAME]" references in a value of the package, as the installer formats them.
    QString formatted(const QString& text) const
    {
        // Only names starting with a letter or underscore are references; anything else in
        // brackets stays as text. A name with no property becomes empty text: "Port=[PORT]" with
        // PORT set to "5432" gives "Port=5432".
        static const QRegularExpression reference(QStringLiteral("\\[([A-Za-z_][A-Za-z0-9_.]*)\\]"));
        QString out;
        qsizetype last = 0;
        for (auto it = reference.globalMatch(text); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            out += text.mid(last, m.capturedStart() - last) + property(m.captured(1));
            last = m.capturedEnd();
        }
        return out + text.mid(last);
    }

    // The rows of a component whose condition does not hold are not carried out.
    bool componentChosen(const QString& key) const
    {
        const tarn::installer::ComponentRow* c = m_model.component(key);
        // A component the model lacks, or a condition that cannot be evaluated, counts as not
        // chosen.
        return c && tarn::installer::evaluateCondition(c->condition, m_model.properties).value_or(false);
    }

private:
    EngineContext& m_ctx;
    PackageModel m_model;
    bool m_install;
};

// The values "P" + id + "_" + n of a command that ran (its "A" + id is "TRUE").
QStringList commandValues(const RowRun& run, const QString& id, int count)
{
    QStringList values;
    // A missing property gives empty text, so the list always has count entries and the callers'
    // at() stays within it.
    for (int n = 1; n <= count; ++n)
        values << run.property(QStringLiteral("P%1_%2").arg(id).arg(n));
    return values;
}

ServiceWork collectServiceCommands(const RowRun& run, const ScriptLists& lists)
{
    ServiceWork work;
    // CommandMediaIds holds pairs: a command's id, then the index of its name in ScriptCommands.
    // An index out of range gives an empty name, which matches no command below; an odd last entry
    // is skipped.
    for (qsizetype i = 0; i + 1 < lists.CommandMediaIds.size(); i += 2) {
        const QString id = lists.CommandMediaIds.at(i);
        const QString command = lists.ScriptCommands.value(lists.CommandMediaIds.at(i + 1).toInt());
        if (id.isEmpty() || run.property(QStringLiteral("A") + id) != QLatin1String("TRUE"))
            continue;
        if (command == QLatin1String("Control Service")) {
            const QStringList v = commandValues(run, id, 2);
            // An events value that cannot be read as an integer gives 0, so that service gets no
            // step.
            work.controls.append({v.at(0), ScriptIntegerOr(v.at(1), 0)});
        } else if (command == QLatin1String("Install Service")) {
            const QStringList v = commandValues(run, id, 9);
            ServiceDefinition s;
            s.program = tarn::paths::toNative(v.at(0));
            s.name = v.at(1);
            s.displayName = v.at(2);
            s.serviceType = ScriptIntegerOr(v.at(3), 16);
            s.startType = ScriptIntegerOr(v.at(4), 3);
            s.account = v.at(5);
            // v.at(6) is the account's password: a unit file holds none.
            s.dependencies = v.at(7).split(QStringLiteral("[~]"), Qt::SkipEmptyParts);
            s.description = v.at(8);
            work.installs.append(s);
        }
    }
    return work;
}

// False, with the service manager's reason in the trace log, when it refused.
bool systemctl(RowRun& run, const QString& verb, const QString& unit)
{
    QByteArray errors;
    // "--" ends systemctl's options, so the unit can never be read as one.
    const int code = RunTool(QStringLiteral("systemctl"), {verb, QStringLiteral("--"), unit}, {}, nullptr, &errors);
    if (code == 0)
        return true;
    QString line = QStringLiteral("Service ") + unit + QStringLiteral(": systemctl ") + verb
        + QStringLiteral(" ended with %1").arg(code);
    if (const QString reason = QString::fromLocal8Bit(errors).simplified(); !reason.isEmpty())
        line += QStringLiteral(" (") + reason + u')';
    run.note(line);
    return false;
}

void controlServices(RowRun& run, const QList<ServiceControl>& controls, qint32 event)
{
    for (const ServiceControl& c : controls) {
        // Only the event this pass was called for is done here; the others wait for their own
        // pass.
        if (!(c.events & event))
            continue;
        // Blanks are not allowed in a service name.
        if (!IsSafeSystemName(c.name, false)) {
            run.note(QStringLiteral("Service \"") + c.name + QStringLiteral("\": the name is not allowed"));
            continue;
        }
        const QString unit = ServiceUnitName(c.name);
        // The caller passes only one of the six event constants, so the last branch covers the
        // delete events.
        if (event == kStopOnInstall || event == kStopOnRemove)
            systemctl(run, QStringLiteral("stop"), unit);
        else if (event == kStartOnInstall || event == kStartOnRemove)
            systemctl(run, QStringLiteral("start"), unit);
        else {
            // The unit is disabled first, before its file is removed. Removing a file that is not
            // there is not an error here.
            systemctl(run, QStringLiteral("disable"), unit);
            // Only a unit this setup installed is deleted.
            QFile::remove(ServiceUnitFolder() + u'/' + unit);
        }
    }
}

void installService(RowRun& run, const ServiceDefinition& service)
{
    QString why;
    const std::optional<QByteArray> text = ServiceUnitText(service, &why);
    // The service manager starts the program later, with root's rights unless the
    // service names another account.
    if (text)
        why = WhyRootMayNotStart(service.program);
    // why holds ServiceUnitText's reason when no text was made. Otherwise it holds the root
    // check's reason, which is empty when the program may be started.
    if (!text || !why.isEmpty()) {
        run.note(QStringLiteral("Service \"") + service.name + QStringLiteral("\" not installed: ") + why);
        return;
    }
    const QString folder = ServiceUnitFolder();
    // Only the ".service" suffix is kept as it is: "Agent" and "Agent.timer" become
    // "Agent.service" and "Agent.timer.service".
    const QString unit = service.name.endsWith(QLatin1String(".service")) ? service.name
                                                                         : service.name + QStringLiteral(".service");
    const QString file = folder + u'/' + unit;
    // The unit folder is created when it is missing, with SharedFolderMode.
    if (!tarn::files::MakeFoldersOnPath(folder, tarn::files::SharedFolderMode()) || !tarn::files::WriteWholeFile(file, *text)) {
        run.note(QStringLiteral("Service \"") + service.name + QStringLiteral("\" not installed: cannot write ") + file);
        return;
    }
    // The service manager learns of the unit; one that starts automatically is enabled.
    // A unit it refuses is no installed service: its file goes again.
    bool known = true;
    // A disabled service's unit is written but not passed to the manager, so known stays true and
    // the file stays.
    if (service.startType == kServiceAutoStart)
        known = systemctl(run, QStringLiteral("enable"), file);
    else if (service.startType != kServiceDisabled)
        known = systemctl(run, QStringLiteral("link"), file);
    if (!known) {
        // Removing the file keeps a refused unit out of the unit folder.
        QFile::remove(file);
        run.note(QStringLiteral("Service \"") + service.name
                 + QStringLiteral("\" not installed: the service manager refused its unit"));
    }
}

// Rows of a table that the package may lack.
QVector<Record> rowsOf(Database& db, const QString& table, const QString& columns)
{
    // A package without the table yields no rows, so nothing of that kind is registered or
    // removed.
    if (!db.tableExists(table))
        return {};
    return db.select(QStringLiteral("SELECT %1 FROM `%2`").arg(columns, table));
}

QStringList attributesOf(const RowRun& run, const QVector<Record>& rows, const QString& owner)
{
    QStringList pairs;
    // Column 1 is the owner's key, column 2 the attribute name and column 3 its value. The value
    // is formatted, so its "[NAME]" references are replaced.
    for (const Record& r : rows)
        if (r.text(1) == owner)
            pairs << r.text(2) << run.formatted(r.text(3));
    return pairs;
}

// Where the installation put a file of the package: the installed file of that name.
QString installedFile(const RowRun& run, const QString& fileKey)
{
    // An empty key, as for a driver without a setup library, finds no row and gives empty text; so
    // does a product that is not installed.
    const tarn::installer::FileRow* row = run.model().file(fileKey);
    if (!row)
        return {};
    tarn::registry::Registry reg;
    const auto product = tarn::installer::readInstalledProduct(reg, run.property(QStringLiteral("ProductCode")));
    if (!product)
        return {};
    // The installer lists each installed file as its component, a tab and its Windows
    // path in the machine root.
    for (const QString& entry : product->files) {
        // section(u'\t', 1) takes everything after the first tab, so a path holding tabs stays
        // whole. The first entry of the same component whose file name matches, in any case, wins.
        const QString path = tarn::paths::toNative(entry.section(u'\t', 1));
        if (entry.section(u'\t', 0, 0) == row->component
            && QFileInfo(path).fileName().compare(row->name, Qt::CaseInsensitive) == 0)
            return path;
    }
    return {};
}

void registerOdbc(RowRun& run, Database& db)
{
    const QVector<Record> driverAttributes =
        rowsOf(db, QStringLiteral("ODBCAttribute"), QStringLiteral("`Driver_`, `Attribute`, `Value`"));
    const QVector<Record> sourceAttributes =
        rowsOf(db, QStringLiteral("ODBCSourceAttribute"), QStringLiteral("`DataSource_`, `Attribute`, `Value`"));
    QString why;
    // A code of 0 is not logged. -2 logs the reason left in why; any other code, -1 included, is
    // logged as odbcinst's end.
    auto report = [&run, &why](const QString& what, int code) {
        if (code == 0)
            return;
        run.note(what + (code == -2 ? QStringLiteral(" not registered: ") + why
                                    : QStringLiteral(": odbcinst ended with %1").arg(code)));
    };
    // Drivers before the data sources that use them; removal the other way round.
    const QVector<Record> drivers = rowsOf(
        db, QStringLiteral("ODBCDriver"), QStringLiteral("`Driver`, `Component_`, `Description`, `File_`, `File_Setup`"));
    const QVector<Record> sources =
        rowsOf(db, QStringLiteral("ODBCDataSource"),
               QStringLiteral("`DataSource`, `Component_`, `Description`, `DriverDescription`, `Registration`"));
    // Removal needs no installed files: only names reach odbcinst, taken from the Description and
    // DriverDescription columns.
    if (!run.installing()) {
        for (const Record& r : sources)
            if (run.componentChosen(r.text(2)))
                report(QStringLiteral("ODBC data source ") + r.text(3), RemoveOdbcDataSource(r.text(3), r.integer(5) == 1));
        for (const Record& r : drivers)
            if (run.componentChosen(r.text(2)))
                report(QStringLiteral("ODBC driver ") + r.text(3), RemoveOdbcDriver(r.text(3)));
        return;
    }
    for (const Record& r : drivers) {
        if (!run.componentChosen(r.text(2)))
            continue;
        // The driver's name is the row's Description. Its library and setup library are the places
        // where the installation put the File_ and File_Setup files.
        OdbcDriver driver{r.text(3), installedFile(run, r.text(4)), installedFile(run, r.text(5)),
                          attributesOf(run, driverAttributes, r.text(1))};
        if (driver.library.isEmpty()) {
            run.note(QStringLiteral("ODBC driver ") + driver.name + QStringLiteral(" not registered: its library was not installed"));
            continue;
        }
        report(QStringLiteral("ODBC driver ") + driver.name, InstallOdbcDriver(driver, &why));
    }
    for (const Record& r : sources) {
        if (!run.componentChosen(r.text(2)))
            continue;
        // A data source gets no Description line: the row's Description column is used as the data
        // source's name.
        OdbcDataSource source{r.text(3), r.text(4), QString(), r.integer(5) == 1,
                              attributesOf(run, sourceAttributes, r.text(1))};
        report(QStringLiteral("ODBC data source ") + source.name, InstallOdbcDataSource(source, &why));
    }
}

} // namespace

QString ServiceUnitFolder()
{
    return tarn::paths::machineRoot() + QStringLiteral("/systemd/system");
}

void CarryOutServiceRows(EngineContext& ctx, const QString& tablesNative, bool install, bool advertise)
{
    // A removal with advertise set carries out nothing.
    if (!install && advertise)
        return;
    QString error;
    std::unique_ptr<Database> db = Database::open(tablesNative, Database::Mode::ReadOnly, &error);
    std::optional<PackageModel> model = db ? tarn::installer::loadPackage(*db, &error) : std::nullopt;
    // If the database cannot be opened or the package cannot be loaded, one trace line records the
    // error and no step is done.
    if (!model) {
        ctx.services().WriteTraceLog(QStringLiteral("Services and ODBC: ") + error);
        return;
    }
    RowRun run(ctx, std::move(*model), install);
    // The commands are collected once; each pass below picks its own event bit out of the same
    // list.
    const ServiceWork work = collectServiceCommands(run, ctx.lists);
    // The installer's order: stop, delete, install, start.
    controlServices(run, work.controls, install ? kStopOnInstall : kStopOnRemove);
    controlServices(run, work.controls, install ? kDeleteOnInstall : kDeleteOnRemove);
    if (install)
        for (const ServiceDefinition& service : work.installs)
            installService(run, service);
    // ODBC comes after the services are installed and before any is started; on removal, it comes
    // after the deletes.
    registerOdbc(run, *db);
    controlServices(run, work.controls, install ? kStartOnInstall : kStartOnRemove);
}

} // namespace tarn::setup
