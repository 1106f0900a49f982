// Where an archive entry lands below the target folder, and whether a link entry
// keeps pointing inside it. Archives come from outside, so their names decide
// nothing about paths outside the target folder.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarn::archive {

// The parts of a path split at "/" and "\" (archives made on Windows use the
// latter); empty parts are kept, so "/x" gives "", "x".
std::vector<std::string_view> pathComponents(std::string_view path);

// Whether a path names its place from the top: "/x", "\x" or a drive ("C:x").
bool isAbsoluteName(std::string_view name);

// The entry's path below the target folder, its parts joined by "/"; empty and "."
// parts drop out, and withoutPaths keeps only the last part. An empty path is the
// target folder itself ("." or "./", which many archivers store for the folder they
// packed). Nothing when the name is absolute, holds a ".." part or is empty.
std::optional<std::string> entryDiskPath(std::string_view entryName, bool withoutPaths);

// What a path below the target folder is, as far as links go.
enum class PathKind {
    Plain,       // a folder, a file or nothing yet
    ArchiveLink, // a link entry of the archive being extracted (checked on its own)
    ForeignLink, // a link that was there before and may lead anywhere
};

// Whether a link at linkPath (a disk path as above) with the given target stays
// inside the target folder. The target must be relative and may climb ("..") only
// out of plain folders: climbing out of a link lands wherever that link leads. A
// foreign link anywhere on the way is refused as well.
bool linkStaysInside(std::string_view linkPath, std::string_view linkTarget,
    const std::function<PathKind(const std::string&)>& kindOf);

} // namespace tarn::archive
