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

// Takes over the reference to `in`.
bool extractFrom(GInputStream* in, const QString& folder, QString* errorText, const BeforeEachFile& beforeEachFile)
{
    GCabCabinet* cabinet = gcab_cabinet_new();
    GError* error = nullptr;
    bool ok = G_IS_SEEKABLE(in) && gcab_cabinet_load(cabinet, in, nullptr, &error);
    if (ok) {
        GFile* target = g_file_new_for_path(folder.toUtf8().constData());
        ok = gcab_cabinet_extract_simple(cabinet, target, acceptPlainName,
                                         const_cast<BeforeEachFile*>(&beforeEachFile), nullptr, &error);
        g_object_unref(target);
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
                    const BeforeEachFile& beforeEachFile)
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
    return extractFrom(in, folder, error, beforeEachFile);
}

bool extractCabinetFile(const QString& cabinetPath, const QString& folder, QString* error,
                        const BeforeEachFile& beforeEachFile)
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
    return extractFrom(G_INPUT_STREAM(in), folder, error, beforeEachFile);
}

} // namespace tarn::installer
