#include "platform/installer/cabinet.h"

#include "platform/installer/glib_headers.h"
#include "platform/installer/msi_database.h"

namespace tarn::installer {

namespace {

constexpr gsize kCabinetReadBuffer = gsize{1} << 20;

// Only plain names: a cabinet entry named with a folder part or ".." is left in the
// cabinet (the file it stands for is then reported missing).
gboolean acceptPlainName(GCabFile* file, gpointer beforeEachFile)
{
    const char* name = gcab_file_get_name(file);
    const QString text = QString::fromUtf8(name ? name : "");
    const auto* before = static_cast<const BeforeEachFile*>(beforeEachFile);
    if (before && *before)
        (*before)(text, qint64(gcab_file_get_size(file)));
    if (text.isEmpty())
        return FALSE;
    return !(text.contains(QLatin1Char('/')) || text.contains(QLatin1Char('\\')) || text == QLatin1String(".")
             || text == QLatin1String(".."));
}

// The cabinet's files, each with what `use` makes of it; false when `use` says so.
template <typename Use>
bool forEachFile(GCabCabinet* cabinet, Use use)
{
    GPtrArray* folders = gcab_cabinet_get_folders(cabinet);
    bool more = true;
    for (guint i = 0; more && folders && i < folders->len; ++i) {
        GSList* files = gcab_folder_get_files(GCAB_FOLDER(g_ptr_array_index(folders, i)));
        for (GSList* l = files; more && l; l = l->next)
            more = use(GCAB_FILE(l->data));
        g_slist_free(files);
    }
    return more;
}

bool fitsInMemory(GCabCabinet* cabinet)
{
    quint64 total = 0;
    return forEachFile(cabinet, [&total](GCabFile* file) {
        total += gcab_file_get_size(file);
        return gcab_file_get_size(file) <= kInMemoryFile && total <= kInMemoryTotal;
    });
}

// Takes over the reference to `in`.
bool extractFrom(GInputStream* in, const QString& folder, QString* errorText, const BeforeEachFile& beforeEachFile,
                 UnpackedFiles* inMemory)
{
    GCabCabinet* cabinet = gcab_cabinet_new();
    GError* error = nullptr;
    bool ok = G_IS_SEEKABLE(in) && gcab_cabinet_load(cabinet, in, nullptr, &error);
    const bool toMemory = ok && inMemory && fitsInMemory(cabinet);
    if (ok && toMemory) {
        // Without a folder the library keeps each file's bytes with the file.
        ok = gcab_cabinet_extract(cabinet, nullptr, acceptPlainName, nullptr, const_cast<BeforeEachFile*>(&beforeEachFile),
                                  nullptr, &error);
        forEachFile(cabinet, [inMemory](GCabFile* file) {
            if (GBytes* bytes = gcab_file_get_bytes(file)) {
                gsize size = 0;
                const char* data = static_cast<const char*>(g_bytes_get_data(bytes, &size));
                inMemory->insert(QString::fromUtf8(gcab_file_get_name(file)), QByteArray(data, qsizetype(size)));
            }
            return true;
        });
    } else if (ok) {
        GFile* target = g_file_new_for_path(folder.toUtf8().constData());
        ok = gcab_cabinet_extract_simple(cabinet, target, acceptPlainName,
                                         const_cast<BeforeEachFile*>(&beforeEachFile), nullptr, &error);
        g_object_unref(target);
        if (inMemory)
            forEachFile(cabinet, [inMemory](GCabFile* file) {
                inMemory->remove(QString::fromUtf8(gcab_file_get_name(file)));
                return true;
            });
    }
    if (!ok && errorText)
        *errorText = QStringLiteral("The cabinet could not be read: %1")
                         .arg(error && error->message ? QString::fromUtf8(error->message) : QString());
    g_clear_error(&error);
    g_object_unref(cabinet);
    g_object_unref(in);
    return ok;
}

} // namespace

bool extractCabinet(const View& view, int field, const QString& folder, QString* error,
                    const BeforeEachFile& beforeEachFile, UnpackedFiles* inMemory)
{
    GInputStream* stream = view.openFetchedStream(field);
    if (!stream) {
        if (error)
            *error = QStringLiteral("The cabinet could not be read: the package holds no data for it");
        return false;
    }
    // The cabinet reader asks for one data block at a time (some 32 KiB, after an
    // 8-byte header); a large buffer lets the package's stream read its sectors in
    // large runs instead.
    GInputStream* in = g_buffered_input_stream_new_sized(stream, kCabinetReadBuffer);
    g_object_unref(stream);
    return extractFrom(in, folder, error, beforeEachFile, inMemory);
}

bool extractCabinetFile(const QString& cabinetPath, const QString& folder, QString* error,
                        const BeforeEachFile& beforeEachFile, UnpackedFiles* inMemory)
{
    GFile* file = g_file_new_for_path(cabinetPath.toUtf8().constData());
    GError* openError = nullptr;
    GFileInputStream* in = g_file_read(file, nullptr, &openError);
    g_object_unref(file);
    if (!in) {
        if (error)
            *error = QStringLiteral("The cabinet %1 is missing beside the package").arg(cabinetPath);
        g_clear_error(&openError);
        return false;
    }
    return extractFrom(G_INPUT_STREAM(in), folder, error, beforeEachFile, inMemory);
}

} // namespace tarn::installer
