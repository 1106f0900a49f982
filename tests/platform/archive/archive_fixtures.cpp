/*
 * Builds test archives with libarchive's writer and edits their bytes on disk. Small factory
 * functions fill in a FixtureEntry of each kind. writeArchive chooses the format and options, then
 * writes one header, and data when there is any, for each entry in the order given. Any refusal
 * from libarchive fails the running test through a gtest assertion. readWholeFile, writeWholeFile
 * and spoilFirst let tests copy, cut short or damage the written archive.
 */
#include "tests/platform/archive/archive_fixtures.h"

#include <QFile>
#include <QScopeGuard>

#include <locale.h>

#include <archive.h>
#include <archive_entry.h>
#include <gtest/gtest.h>

namespace tarn::archive::testing {

// Leaves kind at File and modified at its default, so every file entry carries the same time
// unless a test changes it.
FixtureEntry file(std::string name, QByteArray data)
{
    FixtureEntry entry;
    entry.name = std::move(name);
    entry.data = std::move(data);
    return entry;
}

FixtureEntry folder(std::string name)
{
    FixtureEntry entry;
    entry.name = std::move(name);
    entry.kind = FixtureEntry::Kind::Folder;
    return entry;
}

FixtureEntry link(std::string name, std::string target)
{
    FixtureEntry entry;
    entry.name = std::move(name);
    entry.kind = FixtureEntry::Kind::Link;
    entry.linkTarget = std::move(target);
    return entry;
}

FixtureEntry pipe(std::string name)
{
    FixtureEntry entry;
    entry.name = std::move(name);
    entry.kind = FixtureEntry::Kind::Pipe;
    return entry;
}

namespace {

// Returns the option string for each format that needs one. Zip and Tar return nullptr, so
// writeArchive skips archive_write_set_options for them.
const char* writerOptionsFor(FixtureFormat format)
{
    switch (format) {
    case FixtureFormat::SevenZip:
        // A small dictionary keeps the writer quick; the reader does not care.
        return "7zip:compression-level=1";
    case FixtureFormat::ZipStored:
        return "zip:compression=store";
    case FixtureFormat::ZipAes128:
        return "zip:encryption=aes128";
    case FixtureFormat::ZipAes256:
        return "zip:encryption=aes256";
    case FixtureFormat::ZipTraditional:
        return "zip:encryption=zipcrypt";
    default:
        return nullptr;
    }
}

} // namespace

void writeArchive(const QString& path, FixtureFormat format, const std::vector<FixtureEntry>& entries,
    const std::string& password)
{
    // Names are UTF-8 whatever locale the test runs in.
    static const locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
    ASSERT_NE(utf8, static_cast<locale_t>(nullptr));
    const locale_t previous = uselocale(utf8);
    // The guard puts the previous locale back on every exit, including the early return of a
    // failed ASSERT in this void function.
    const auto restoreLocale = qScopeGuard([previous] { uselocale(previous); });
    struct archive* writer = archive_write_new();
    ASSERT_NE(writer, nullptr);
    // All the zip variants share the zip format and differ only in their options. Tar is written
    // as restricted pax.
    switch (format) {
    case FixtureFormat::SevenZip:
        archive_write_set_format_7zip(writer);
        break;
    case FixtureFormat::Tar:
        archive_write_set_format_pax_restricted(writer);
        break;
    default:
        archive_write_set_format_zip(writer);
        break;
    }
    if (const char* options = writerOptionsFor(format)) {
        ASSERT_EQ(archive_write_set_options(writer, options), ARCHIVE_OK) << archive_error_string(writer);
    }
    // An empty password sets no passphrase, so the same call serves both plain and encrypted
    // formats.
    if (!password.empty()) {
        ASSERT_EQ(archive_write_set_passphrase(writer, password.c_str()), ARCHIVE_OK);
    }
    ASSERT_EQ(archive_write_open_filename(writer, QFile::encodeName(path).constData()), ARCHIVE_OK)
        << archive_error_string(writer);
    for (const FixtureEntry& fixture : entries) {
        struct archive_entry* entry = archive_entry_new();
        archive_entry_update_pathname_utf8(entry, fixture.name.c_str());
        archive_entry_set_mtime(entry, fixture.modified, 0);
        switch (fixture.kind) {
        case FixtureEntry::Kind::File:
            archive_entry_set_filetype(entry, AE_IFREG);
            archive_entry_set_perm(entry, 0644);
            // The size goes into the header before the data is written; folders, links and pipes
            // get no size.
            archive_entry_set_size(entry, fixture.data.size());
            break;
        case FixtureEntry::Kind::Folder:
            archive_entry_set_filetype(entry, AE_IFDIR);
            archive_entry_set_perm(entry, 0755);
            break;
        case FixtureEntry::Kind::Link:
            archive_entry_set_filetype(entry, AE_IFLNK);
            archive_entry_set_perm(entry, 0777);
            archive_entry_copy_symlink(entry, fixture.linkTarget.c_str());
            break;
        case FixtureEntry::Kind::Pipe:
            archive_entry_set_filetype(entry, AE_IFIFO);
            archive_entry_set_perm(entry, 0644);
            break;
        }
        ASSERT_EQ(archive_write_header(writer, entry), ARCHIVE_OK) << archive_error_string(writer);
        // Empty data skips the write call, so an empty file is only a header with size 0.
        if (!fixture.data.isEmpty()) {
            ASSERT_EQ(archive_write_data(writer, fixture.data.constData(), static_cast<size_t>(fixture.data.size())),
                fixture.data.size());
        }
        archive_entry_free(entry);
    }
    ASSERT_EQ(archive_write_close(writer), ARCHIVE_OK) << archive_error_string(writer);
    archive_write_free(writer);
}

QByteArray readWholeFile(const QString& path)
{
    QFile in(path);
    // An unreadable file returns an empty array, the same result as an empty file.
    if (!in.open(QIODevice::ReadOnly))
        return {};
    return in.readAll();
}

void writeWholeFile(const QString& path, const QByteArray& data)
{
    QFile out(path);
    // Truncate makes shorter data replace the whole old file, as the truncated-archive test needs.
    ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(out.write(data), data.size());
}

// Inverts each byte of the first match, so 'A' (0x41) becomes 0xBE. If the needle is absent the
// test fails. A stored zip keeps file bodies as plain bytes, so the body can be found this way.
void spoilFirst(const QString& path, const QByteArray& needle)
{
    QByteArray bytes = readWholeFile(path);
    const qsizetype at = bytes.indexOf(needle);
    ASSERT_GE(at, 0) << "the data to spoil is not in " << path.toStdString();
    for (qsizetype i = 0; i < needle.size(); ++i)
        bytes[at + i] = static_cast<char>(~bytes[at + i]);
    writeWholeFile(path, bytes);
}

} // namespace tarn::archive::testing
