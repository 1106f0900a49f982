/*
 * Collects each entry's name, size, time and attributes through one reader; any failure empties
 * the list and returns the reader's code.
 */
#include "platform/archive/archive_lister.h"

#include "platform/archive/utf8_locale.h"

namespace tarn::archive {

int listArchive(const std::string& path, PasswordSource& password, std::vector<ListedEntry>& entries)
{
    entries.clear();
    const Utf8LocaleScope utf8;
    ArchiveFile file;
    file.open(path);
    ArchiveReader reader(password);
    // Also returns the file's own open error, so one check covers both.
    if (const int code = reader.open(file))
        return code;
    bool passwordChecked = false;
    for (;;) {
        const ArchiveReader::Next step = reader.next();
        if (step == ArchiveReader::Next::End)
            return 0;
        if (step == ArchiveReader::Next::Failed) {
            entries.clear();
            return reader.failureCode();
        }
        const EntryInfo& info = reader.entry();
        // Only the first encrypted entry with data is probed; an empty one cannot show a wrong
        // password.
        if (info.encrypted && info.size > 0 && !passwordChecked) {
            passwordChecked = true;
            if (!probeEntryData(reader)) {
                entries.clear();
                // The entry is encrypted, so this gives CANNOT_OPEN unless a system error
                // occurred.
                return reader.failureCode(true);
            }
        }
        entries.push_back(ListedEntry { info.name, static_cast<uint64_t>(info.size), info.fileTime, info.attributes });
    }
}

} // namespace tarn::archive
