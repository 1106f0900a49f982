/*
 * Wraps libmsi for the installer. Record holds a row's fields as 1-based QVariants, View owns one
 * query and the last row it fetched, and Database owns the opened package and a handle that keeps
 * its file reached. A caller opens a view, executes it with parameters, then fetches until
 * nullopt. Stream fields are read from the row just fetched, before the next fetch or close.
 * Database::open reaches the package through handles and hands the library a name that stands for
 * the held handle. Failures are reported through lastError_ or the view's error().
 */
#include "platform/installer/msi_database.h"

#include "platform/files/below_folder.h"
#include "platform/files/held_name.h"
#include "platform/installer/glib_headers.h"
#include "platform/paths/native_files.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>

namespace tarn::installer {

namespace {

QString takeError(GError*& error, const QString& fallback)
{
    // A null error or message falls back to the caller's text. The error is always cleared, so the
    // same GError* can be passed to the next call.
    QString text = error && error->message ? QString::fromUtf8(error->message) : fallback;
    g_clear_error(&error);
    return text;
}

// A libmsi record holding the given fields; nullptr for no fields.
LibmsiRecord* toLibmsi(const Record& record)
{
    if (record.fieldCount() == 0)
        return nullptr;
    LibmsiRecord* rec = libmsi_record_new(guint(record.fieldCount()));
    // Record field i becomes libmsi field i. Null or invalid fields stay unset, Int values go in
    // as integers, and every other type goes in as its string form. The caller releases the
    // record.
    for (int i = 1; i <= record.fieldCount(); ++i) {
        const QVariant& v = record.fields().at(i - 1);
        if (!v.isValid() || v.isNull())
            continue;
        if (v.typeId() == QMetaType::Int)
            libmsi_record_set_int(rec, guint(i), v.toInt());
        else
            libmsi_record_set_string(rec, guint(i), v.toString().toUtf8().constData());
    }
    return rec;
}

// Column types of a query as libmsi writes them ("s72", "i2", "v0" for a stream, ...).
QStringList columnTypes(LibmsiQuery* query)
{
    QStringList types;
    // Without column info the list stays empty, and fromLibmsi then treats no column as a stream.
    LibmsiRecord* info = libmsi_query_get_column_info(query, LIBMSI_COL_INFO_TYPES, nullptr);
    if (!info)
        return types;
    for (guint i = 1; i <= libmsi_record_get_field_count(info); ++i) {
        gchar* text = libmsi_record_get_string(info, i);
        types.append(QString::fromUtf8(text ? text : ""));
        g_free(text);
    }
    g_object_unref(info);
    return types;
}

// Stream fields stay null in the record: fetchedStream() reads them.
Record fromLibmsi(LibmsiRecord* rec, const QStringList& types)
{
    const int count = int(libmsi_record_get_field_count(rec));
    Record out(count);
    for (int i = 1; i <= count; ++i) {
        if (libmsi_record_is_null(rec, guint(i)))
            continue;
        // Stream columns stay null here; fetchedStream() reads them from the row the view keeps.
        if (i <= types.size() && types[i - 1].startsWith(QLatin1Char('v'), Qt::CaseInsensitive))
            continue;
        gchar* text = libmsi_record_get_string(rec, guint(i));
        const QString value = text ? QString::fromUtf8(text) : QString();
        g_free(text);
        // A field is an integer when libmsi reads it as one and its text is its digits.
        const int number = libmsi_record_get_int(rec, guint(i));
        // A field holding 42 becomes the integer 42. Text "042" stays text, because
        // QString::number(42) is "42".
        if (number != int(LIBMSI_NULL_INT) && QString::number(number) == value)
            out.setInteger(i, number);
        else
            out.setText(i, value);
    }
    return out;
}

} // namespace

// ---- Record ----

Record::Record(int fieldCount) : fields_(fieldCount) {}

Record Record::of(std::initializer_list<QVariant> fields)
{
    Record r;
    r.fields_ = QVector<QVariant>(fields);
    return r;
}

void Record::ensure(int field)
{
    // Grows the vector so that 1-based `field` exists: setText(5, ...) on a 2-field record makes 5
    // fields, with fields 3 and 4 null.
    if (field > fields_.size())
        fields_.resize(field);
}

bool Record::isNull(int field) const
{
    // Field 0, negative fields and fields past the end all read as null instead of being indexed.
    return field < 1 || field > fields_.size() || !fields_[field - 1].isValid() || fields_[field - 1].isNull();
}

QString Record::text(int field) const
{
    return isNull(field) ? QString() : fields_[field - 1].toString();
}

std::optional<int> Record::integer(int field) const
{
    if (isNull(field))
        return std::nullopt;
    bool ok = false;
    const int value = fields_[field - 1].toInt(&ok);
    // A value QVariant cannot turn into an int gives nullopt, just as a null field does.
    return ok ? std::optional<int>(value) : std::nullopt;
}

void Record::setText(int field, const QString& text)
{
    ensure(field);
    fields_[field - 1] = QVariant(text);
}

void Record::setInteger(int field, int value)
{
    ensure(field);
    fields_[field - 1] = QVariant(value);
}

void Record::setNull(int field)
{
    ensure(field);
    fields_[field - 1] = QVariant();
}

// ---- View ----

View::View(_LibmsiQuery* query) : query_(query) {}

View::~View()
{
    close();
}

// The moved-from view keeps no query or row, so its destructor's close() releases nothing twice.
View::View(View&& other) noexcept
    : query_(std::exchange(other.query_, nullptr)), lastRow_(std::exchange(other.lastRow_, nullptr)),
      error_(std::move(other.error_)), types_(std::move(other.types_)), typesRead_(other.typesRead_)
{
}

View& View::operator=(View&& other) noexcept
{
    if (this != &other) {
        // Releases this view's own query and row before taking the other's. The self check keeps a
        // view from closing what it is about to take.
        close();
        query_ = std::exchange(other.query_, nullptr);
        lastRow_ = std::exchange(other.lastRow_, nullptr);
        error_ = std::move(other.error_);
        types_ = std::move(other.types_);
        typesRead_ = other.typesRead_;
    }
    return *this;
}

bool View::execute(const Record& parameters)
{
    if (!query_)
        return false;
    GError* error = nullptr;
    LibmsiRecord* rec = toLibmsi(parameters);
    const bool ok = libmsi_query_execute(query_, rec, &error);
    if (rec)
        g_object_unref(rec);
    // error_ is cleared on success, so error() reflects only the latest call.
    error_ = ok ? QString() : takeError(error, QStringLiteral("The statement could not be run"));
    return ok;
}

std::optional<Record> View::fetch()
{
    // The previous row is released first. After the next fetch, its streams can no longer be read
    // through fetchedStream.
    if (lastRow_) {
        g_object_unref(lastRow_);
        lastRow_ = nullptr;
    }
    if (!query_)
        return std::nullopt;
    GError* error = nullptr;
    LibmsiRecord* rec = libmsi_query_fetch(query_, &error);
    if (!rec) {
        // The end of the rows comes without an error.
        error_ = error ? takeError(error, QString()) : QString();
        return std::nullopt;
    }
    lastRow_ = rec;
    // Column types are read once, on the first row, and reused for every later row.
    if (!typesRead_) {
        types_ = columnTypes(query_);
        typesRead_ = true;
    }
    return fromLibmsi(rec, types_);
}

_GInputStream* View::openFetchedStream(int field) const
{
    // fetchedStream releases the stream it gets here with g_object_unref, so a caller of this
    // function does the same.
    return lastRow_ ? libmsi_record_get_stream(lastRow_, guint(field)) : nullptr;
}

std::optional<QByteArray> View::fetchedStream(int field) const
{
    if (!lastRow_)
        return std::nullopt;
    GInputStream* in = libmsi_record_get_stream(lastRow_, guint(field));
    if (!in)
        return std::nullopt;
    QByteArray data;
    // Reads in 64 KiB pieces until a read returns 0. A failed read drops what was read and gives
    // nullopt, so a partial stream is never returned.
    char buffer[65536];
    for (;;) {
        GError* error = nullptr;
        const gssize n = g_input_stream_read(in, buffer, sizeof buffer, nullptr, &error);
        if (n < 0) {
            g_clear_error(&error);
            g_object_unref(in);
            return std::nullopt;
        }
        if (n == 0)
            break;
        data.append(buffer, qsizetype(n));
    }
    g_object_unref(in);
    return data;
}

void View::close()
{
    // Each pointer is cleared after release, so a later close() or the destructor does nothing.
    if (lastRow_) {
        g_object_unref(lastRow_);
        lastRow_ = nullptr;
    }
    if (query_) {
        libmsi_query_close(query_, nullptr);
        g_object_unref(query_);
        query_ = nullptr;
    }
}

// ---- Database ----

Database::Database(_LibmsiDatabase* db, QString path, files::FileHandle held)
    : db_(db), path_(std::move(path)), held_(std::move(held))
{
}

Database::~Database()
{
    // The body runs before members are destroyed, so the library lets go of the package before
    // held_ closes its handle.
    if (db_)
        g_object_unref(db_);
}

namespace {

// What the library is given to open the package `path`: for reading, the file itself,
// opened without waiting and checked to be a regular file; for editing, its folder
// (the library writes the new package beside it and gives it the name). The name stands
// for the held handle. Empty with `why` set when the package cannot be reached.
std::optional<std::pair<files::FileHandle, QByteArray>> heldPackage(const QString& path, Database::Mode mode, QString* why)
{
    const std::optional<files::PlaceBelow> place = paths::PlaceOf(path, files::MissingFolders::Refuse, why);
    if (!place)
        return std::nullopt;
    std::optional<files::PlaceBelow> final = files::FinalPlaceInFolder(place->folder.get(), place->name, why);
    if (!final)
        return std::nullopt;
    // O_NOFOLLOW makes a final name that is a link fail to open. The regular-file check also runs
    // in edit mode, where only the folder handle is kept afterwards.
    files::FileHandle file(::openat(final->folder.get(), final->name.constData(),
                                    O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC));
    struct stat status {};
    if (!file) {
        *why = files::SystemErrorText(errno);
        return std::nullopt;
    }
    if (::fstat(file.get(), &status) != 0 || !S_ISREG(status.st_mode)) {
        *why = QStringLiteral("it is not a regular file");
        return std::nullopt;
    }
    if (mode == Database::Mode::ReadOnly) {
        const QByteArray name = QFile::encodeName(files::HeldName(file.get()));
        return std::make_pair(std::move(file), name);
    }
    // For editing, the name is the held folder's name plus the final name. The folder handle is
    // what the Database keeps, and the file handle opened above closes on return.
    const QByteArray name = QFile::encodeName(files::HeldName(final->folder.get())) + '/' + final->name;
    return std::make_pair(std::move(final->folder), name);
}

} // namespace

std::unique_ptr<Database> Database::open(const QString& path, Mode mode, QString* errorText)
{
    QString why;
    std::optional<std::pair<files::FileHandle, QByteArray>> held = heldPackage(path, mode, &why);
    if (!held) {
        if (errorText)
            *errorText = QStringLiteral("Cannot open the installer package %1: %2").arg(path, why);
        return nullptr;
    }
    GError* error = nullptr;
    const QByteArray& native = held->second;
    // Editing passes the same name as the output path with flags 0. Reading passes the read-only
    // flag and no output path.
    LibmsiDatabase* db = mode == Mode::ReadOnly
        ? libmsi_database_new(native.constData(), LIBMSI_DB_FLAGS_READONLY, nullptr, &error)
        : libmsi_database_new(native.constData(), 0, native.constData(), &error);
    if (!db) {
        // A file that passes the checks but that libmsi cannot open is reported with libmsi's
        // reason, or else as not an installer package.
        const QString reason = takeError(error, QStringLiteral("not an installer package"));
        if (errorText)
            *errorText = QStringLiteral("Cannot open the installer package %1: %2").arg(path, reason);
        return nullptr;
    }
    return std::unique_ptr<Database>(new Database(db, path, std::move(held->first)));
}

std::optional<View> Database::openView(const QString& sql)
{
    GError* error = nullptr;
    LibmsiQuery* query = libmsi_query_new(db_, sql.toUtf8().constData(), &error);
    if (!query) {
        lastError_ = takeError(error, QStringLiteral("The statement was refused"));
        return std::nullopt;
    }
    lastError_.clear();
    return View(query);
}

bool Database::execute(const QString& sql, const Record& parameters)
{
    // The view lives only for this call, so its query is closed before returning.
    std::optional<View> view = openView(sql);
    if (!view)
        return false;
    if (!view->execute(parameters)) {
        lastError_ = view->error();
        return false;
    }
    return true;
}

QVector<Record> Database::select(const QString& sql, const Record& parameters)
{
    QVector<Record> rows;
    std::optional<View> view = openView(sql);
    // Any failure gives an empty list, the same as a query with no rows. Fetching stops at the
    // first nullopt, whether that is the end or an error.
    if (!view || !view->execute(parameters))
        return rows;
    while (std::optional<Record> row = view->fetch())
        rows.append(*row);
    return rows;
}

bool Database::tableExists(const QString& table)
{
    // Asks the _Tables catalog, with the name passed as a parameter. A failed query reads as the
    // table being absent.
    return !select(QStringLiteral("SELECT `Name` FROM `_Tables` WHERE `Name` = ?"), Record::of({table})).isEmpty();
}

bool Database::commit()
{
    GError* error = nullptr;
    if (!libmsi_database_commit(db_, &error)) {
        lastError_ = takeError(error, QStringLiteral("The package could not be written"));
        return false;
    }
    lastError_.clear();
    return true;
}

std::optional<QString> Database::summaryText(int property)
{
    GError* error = nullptr;
    // Opened with 0 updates, for reading. Gives nullopt when it cannot be opened or the property
    // is not a string; a null string reads as "".
    LibmsiSummaryInfo* si = libmsi_summary_info_new(db_, 0, &error);
    if (!si) {
        lastError_ = takeError(error, QString());
        return std::nullopt;
    }
    std::optional<QString> out;
    if (libmsi_summary_info_get_property_type(si, LibmsiProperty(property), nullptr) == LIBMSI_PROPERTY_TYPE_STRING) {
        const gchar* text = libmsi_summary_info_get_string(si, LibmsiProperty(property), nullptr);
        out = QString::fromUtf8(text ? text : "");
    }
    g_object_unref(si);
    return out;
}

bool Database::withSummary(const std::function<bool(void*)>& change)
{
    GError* error = nullptr;
    // Opened allowing 1 update. The change is persisted only when the callback returns true; when
    // no GError is set, the fallback text is used.
    LibmsiSummaryInfo* si = libmsi_summary_info_new(db_, 1, &error);
    if (!si) {
        lastError_ = takeError(error, QStringLiteral("No summary information"));
        return false;
    }
    bool ok = change(si) && libmsi_summary_info_persist(si, &error);
    if (!ok)
        lastError_ = takeError(error, QStringLiteral("The summary information could not be changed"));
    g_object_unref(si);
    return ok;
}

bool Database::setSummaryText(int property, const QString& value)
{
    const QByteArray text = value.toUtf8();
    // `text` lives in the enclosing call, so the pointer given to libmsi stays valid while the
    // callback runs.
    return withSummary([&](void* si) {
        return bool(libmsi_summary_info_set_string(static_cast<LibmsiSummaryInfo*>(si), LibmsiProperty(property),
                                                   text.constData(), nullptr));
    });
}

bool Database::setSummaryInteger(int property, int value)
{
    return withSummary([&](void* si) {
        return bool(libmsi_summary_info_set_int(static_cast<LibmsiSummaryInfo*>(si), LibmsiProperty(property), value,
                                                nullptr));
    });
}

} // namespace tarn::installer
