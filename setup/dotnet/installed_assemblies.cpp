#include "setup/dotnet/installed_assemblies.h"

#include <QFile>

// Qt's "signals" keyword would clash with a member of that name in the GLib headers.
#pragma push_macro("signals")
#undef signals
#include <libmsi.h>
#pragma pop_macro("signals")

namespace tarn::setup {

namespace {

// Fields longer than this are cut, as the tables never hold such names.
constexpr qsizetype kFieldLimit = 10240;

template <typename T>
struct GObjectRef {
    T* p = nullptr;
    GObjectRef() = default;
    explicit GObjectRef(T* object) : p(object) {}
    GObjectRef(const GObjectRef&) = delete;
    GObjectRef& operator=(const GObjectRef&) = delete;
    ~GObjectRef()
    {
        if (p)
            g_object_unref(p);
    }
};

QString fieldText(LibmsiRecord* record, guint field)
{
    gchar* text = libmsi_record_get_string(record, field);
    const QString value = QString::fromUtf8(text ? text : "").left(kFieldLimit);
    g_free(text);
    return value;
}

// Runs the query with its parameter record and collects field 1 of every row;
// nullopt when the query cannot be opened or executed.
std::optional<QStringList> column(LibmsiDatabase* db, const char* sql, LibmsiRecord* parameters)
{
    GError* error = nullptr;
    GObjectRef<LibmsiQuery> query(libmsi_query_new(db, sql, &error));
    if (!query.p) {
        g_clear_error(&error);
        return std::nullopt;
    }
    if (!libmsi_query_execute(query.p, parameters, &error)) {
        g_clear_error(&error);
        return std::nullopt;
    }
    QStringList values;
    for (;;) {
        GObjectRef<LibmsiRecord> row(libmsi_query_fetch(query.p, &error));
        if (!row.p)
            break;
        values.append(fieldText(row.p, 1));
    }
    g_clear_error(&error);
    libmsi_query_close(query.p, nullptr);
    return values;
}

} // namespace

std::optional<AssemblyLists> ReadInstalledAssemblies(const QString& nativePackage)
{
    GError* error = nullptr;
    const QByteArray path = QFile::encodeName(nativePackage);
    GObjectRef<LibmsiDatabase> db(libmsi_database_new(path.constData(), LIBMSI_DB_FLAGS_READONLY, nullptr, &error));
    g_clear_error(&error);
    if (!db.p)
        return std::nullopt;
    const auto components = column(db.p, "SELECT * FROM `MsiAssembly`", nullptr);
    if (!components)
        return std::nullopt;
    AssemblyLists lists;
    // The component travels as a query parameter, never as part of the query text.
    for (const QString& component : *components) {
        GObjectRef<LibmsiRecord> parameter(libmsi_record_new(1));
        libmsi_record_set_string(parameter.p, 1, component.toUtf8().constData());
        const auto names = column(db.p, "SELECT `Value` FROM `MsiAssemblyName` WHERE `Component_`=? AND `Name`='Name'",
                                  parameter.p);
        if (!names)
            return std::nullopt;
        lists.names += *names;
        const auto versions = column(
            db.p, "SELECT `Value` FROM `MsiAssemblyName` WHERE `Component_`=? AND `Name`='Version'", parameter.p);
        if (!versions)
            return std::nullopt;
        lists.versions += *versions;
    }
    return lists;
}

} // namespace tarn::setup
