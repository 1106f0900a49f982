// Test helper: a zip archive of one file, written with the system's archive library.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <archive.h>
#include <archive_entry.h>

#include <gtest/gtest.h>

namespace tarn::setup::testing {

// Writes one regular file, mode 0644, under the UTF-8 form of name. The size is set on the entry
// before the header is written, as the zip writer needs it there. Closing the archive before
// freeing it finishes the file on disk. Only the open is checked by an assertion.
inline void WriteZip(const QString& nativePath, const QString& name, const QByteArray& contents)
{
    archive* a = archive_write_new();
    archive_write_set_format_zip(a);
    ASSERT_EQ(archive_write_open_filename(a, QFile::encodeName(nativePath).constData()), ARCHIVE_OK);
    archive_entry* e = archive_entry_new();
    archive_entry_set_pathname(e, name.toUtf8().constData());
    archive_entry_set_filetype(e, AE_IFREG);
    archive_entry_set_perm(e, 0644);
    archive_entry_set_size(e, contents.size());
    archive_write_header(a, e);
    archive_write_data(a, contents.constData(), static_cast<size_t>(contents.size()));
    archive_entry_free(e);
    archive_write_close(a);
    archive_write_free(a);
}

} // namespace tarn::setup::testing
