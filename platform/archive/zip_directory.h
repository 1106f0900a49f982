// A zip archive's central directory held against the entries it describes, before the
// archive reader sees the file. The reader checks each entry's data against its own
// local header only, so a file put together from two versions of an archive (a
// download resumed after the server's file changed) reads as good: its first entries
// from the old version, its directory from the new. Here every directory record must
// match its local header (name, sizes and checksum, or those of the data descriptor
// behind the entry's data), and the entries must follow one another with nothing
// between them, from the start of the file or, for an archive behind a program that
// unpacks it, from the end of that program up to the directory.
#pragma once

#include <optional>
#include <string>

namespace tarn::archive {

struct ZipProblem {
    std::string why;
    // An entry's data is damaged (one declared empty with a checksum or stored bytes of
    // its own), rather than the archive put together wrongly.
    bool damagedData = false;
};

// Why the zip archive in the open file cannot be trusted: an entry that disagrees with
// its directory record, a directory that is missing or does not describe the file, or
// an entry declared empty that is not. Nothing for a file that is no zip archive, or one
// whose directory and entries agree. The local headers are read in one pass, in the
// blocks the reader reads the archive in.
std::optional<ZipProblem> ZipDirectoryRefusal(int fd);

// Whether the open file holds a zip archive, at its start or behind a program: an end
// record that places a central directory beginning with a directory record, as the
// reader finds one.
bool HoldsZipArchive(int fd);

} // namespace tarn::archive
