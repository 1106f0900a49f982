/*
 * Decides where archive entries may land and whether a link target stays inside the target folder,
 * working only on name strings. pathComponents splits on either slash kind. entryDiskPath refuses
 * absolute names and any ".." part, drops empty and "." parts and rejoins the rest with "/".
 * linkStaysInside walks a link's target from the link's folder, asking the caller's kindOf about
 * each path it passes.
 */
#include "platform/archive/entry_paths.h"

namespace tarn::archive {

namespace {

bool isSeparator(char c)
{
    return c == '/' || c == '\\';
}

bool hasDrivePrefix(std::string_view name)
{
    // An ASCII letter followed by ':' counts, e.g. "c:x"; a single character never does.
    if (name.size() < 2 || name[1] != ':')
        return false;
    const char letter = name[0];
    return (letter >= 'A' && letter <= 'Z') || (letter >= 'a' && letter <= 'z');
}

std::string joined(const std::vector<std::string_view>& parts, size_t count)
{
    std::string path;
    for (size_t i = 0; i < count; ++i) {
        if (i > 0)
            path += '/';
        path.append(parts[i]);
    }
    return path;
}

} // namespace

std::vector<std::string_view> pathComponents(std::string_view path)
{
    std::vector<std::string_view> parts;
    size_t start = 0;
    // Running i up to size treats the end as a last separator, so "a/" gives "a" and an empty
    // part, and an empty path gives one empty part.
    for (size_t i = 0; i <= path.size(); ++i) {
        if (i == path.size() || isSeparator(path[i])) {
            parts.push_back(path.substr(start, i - start));
            start = i + 1;
        }
    }
    return parts;
}

bool isAbsoluteName(std::string_view name)
{
    return (!name.empty() && isSeparator(name[0])) || hasDrivePrefix(name);
}

std::optional<std::string> entryDiskPath(std::string_view entryName, bool withoutPaths)
{
    if (entryName.empty() || isAbsoluteName(entryName))
        return std::nullopt;
    std::vector<std::string_view> kept;
    for (std::string_view part : pathComponents(entryName)) {
        // A ".." refuses the whole name even when earlier parts could absorb it, e.g. "a/../b".
        if (part == "..")
            return std::nullopt;
        if (part.empty() || part == ".")
            continue;
        kept.push_back(part);
    }
    // "./" leaves no parts and maps to the target folder itself.
    if (kept.empty())
        return std::string();
    if (withoutPaths)
        return std::string(kept.back());
    return joined(kept, kept.size());
}

bool linkStaysInside(std::string_view linkPath, std::string_view linkTarget,
    const std::function<PathKind(const std::string&)>& kindOf)
{
    if (linkTarget.empty() || isAbsoluteName(linkTarget))
        return false;
    std::vector<std::string_view> where = pathComponents(linkPath);
    where.pop_back(); // the link itself: its target is read from its folder
    for (std::string_view part : pathComponents(linkTarget)) {
        if (part.empty() || part == ".")
            continue;
        if (part == "..") {
            if (where.empty())
                return false;
            // Before climbing, every folder on the current path must be plain; a target "../x"
            // from "a/b/l" checks "a" and "a/b".
            for (size_t depth = 1; depth <= where.size(); ++depth) {
                if (kindOf(joined(where, depth)) != PathKind::Plain)
                    return false;
            }
            where.pop_back();
            continue;
        }
        where.push_back(part);
        // An archive link on the way passes here; only a foreign link refuses.
        if (kindOf(joined(where, where.size())) == PathKind::ForeignLink)
            return false;
    }
    return true;
}

} // namespace tarn::archive
