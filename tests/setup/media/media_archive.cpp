#include "tests/setup/media/media_archive.h"

#include <QRandomGenerator>

#include <archive.h>
#include <archive_entry.h>

#include <gtest/gtest.h>

namespace tarn::setup::testing {

QByteArray SevenZipArchive(const QMap<QString, QByteArray>& files)
{
    QByteArray out;
    archive* a = archive_write_new();
    archive_write_set_format_7zip(a);
    // Stored: the tests' noise would only make compression slow.
    archive_write_set_format_option(a, "7zip", "compression", "store");
    archive_write_open(
        a, &out, nullptr,
        [](archive*, void* client, const void* buffer, size_t length) -> la_ssize_t {
            static_cast<QByteArray*>(client)->append(static_cast<const char*>(buffer), static_cast<qsizetype>(length));
            return static_cast<la_ssize_t>(length);
        },
        nullptr);
    for (auto it = files.cbegin(); it != files.cend(); ++it) {
        archive_entry* entry = archive_entry_new();
        archive_entry_set_pathname(entry, it.key().toUtf8().constData());
        archive_entry_set_filetype(entry, AE_IFREG);
        archive_entry_set_perm(entry, 0644);
        archive_entry_set_size(entry, it.value().size());
        EXPECT_EQ(archive_write_header(a, entry), ARCHIVE_OK);
        EXPECT_EQ(archive_write_data(a, it.value().constData(), static_cast<size_t>(it.value().size())), it.value().size());
        archive_entry_free(entry);
    }
    archive_write_close(a);
    archive_write_free(a);
    return out;
}

QByteArray NoiseBytes(qsizetype size, quint32 seed)
{
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator generator(seed);
    for (char& byte : bytes)
        byte = static_cast<char>(generator.bounded(256));
    return bytes;
}

} // namespace tarn::setup::testing
