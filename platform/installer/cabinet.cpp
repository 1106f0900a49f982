#include "platform/installer/cabinet.h"

#include "platform/installer/glib_headers.h"

namespace tarn::installer {

namespace {

// Only plain names: a cabinet entry named with a folder part or ".." is left in the
// cabinet (the file it stands for is then reported missing).
gboolean acceptPlainName(GCabFile* file, gpointer)
{
    const char* name = gcab_file_get_name(file);
    if (!name || !*name)
        return FALSE;
    const QString text = QString::fromUtf8(name);
    return !(text.contains(QLatin1Char('/')) || text.contains(QLatin1Char('\\')) || text == QLatin1String(".")
             || text == QLatin1String(".."));
}

} // namespace

bool extractCabinet(const QByteArray& data, const QString& folder, QString* errorText)
{
    GBytes* bytes = g_bytes_new(data.constData(), gsize(data.size()));
    GInputStream* in = g_memory_input_stream_new_from_bytes(bytes);
    g_bytes_unref(bytes);
    GCabCabinet* cabinet = gcab_cabinet_new();
    GError* error = nullptr;
    bool ok = gcab_cabinet_load(cabinet, in, nullptr, &error);
    if (ok) {
        GFile* target = g_file_new_for_path(folder.toUtf8().constData());
        ok = gcab_cabinet_extract_simple(cabinet, target, acceptPlainName, nullptr, nullptr, &error);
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

} // namespace tarn::installer
