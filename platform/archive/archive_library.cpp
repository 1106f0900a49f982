// The C calls of the archive library over the listing and extraction code.
#include "platform/archive/archive_library.h"

#include "platform/archive/archive_extractor.h"
#include "platform/archive/archive_lister.h"

#include <cstdint>
#include <memory>
#include <new>
#include <string>
#include <vector>

// Provides the C entry points over the listing and extraction code. The listing and extraction
// calls turn C strings, callbacks and name arrays into C++ requests and run them. They store any
// failure code in a per-thread value that GetLastArchiveError returns. A list handle owns both the
// names and the C entry records that point into them, so the records stay usable until
// CloseListArchive. Running out of memory is caught at each of these calls and reported as a
// general error.
struct VaqArchiveList {
    std::vector<std::string> names;
    std::vector<VaqListEntry> entries;
};

// The check applies only where pointers take 8 bytes; there, callers step through the entry array
// 48 bytes at a time.
static_assert(sizeof(void*) != 8 || sizeof(VaqListEntry) == 48, "list entries are 48 bytes apart");

namespace {

using namespace tarn::archive;

// Each thread sees only its own failures. A success does not reset the value, so it can still hold
// an earlier call's code.
thread_local int32_t lastArchiveError = 0;

int32_t failWith(int code)
{
    lastArchiveError = code;
    // Returning 0 lets ExtractArchive pass the result straight out as its failure value.
    return 0;
}

std::string textOrEmpty(const char* text)
{
    return text ? std::string(text) : std::string();
}

PasswordSource::Ask askThrough(VaqPasswordCallback callback)
{
    // With no callback the source gets an empty Ask.
    if (!callback)
        return {};
    return [callback]() -> std::optional<std::string> {
        std::vector<char> buffer(VAQ_PASSWORD_BUFFER_SIZE, '\0');
        // A zero return from the callback means no password was given.
        if (callback(buffer.data()) == 0)
            return std::nullopt;
        // The last byte is forced to zero so the copy ends inside the buffer even if the callback
        // filled all of it.
        buffer.back() = '\0';
        return std::string(buffer.data());
    };
}

uint32_t lowHalf(uint64_t value)
{
    return static_cast<uint32_t>(value);
}

uint32_t highHalf(uint64_t value)
{
    // 0x100000002 gives a low half of 2 and a high half of 1.
    return static_cast<uint32_t>(value >> 32);
}

// Builds the request's callbacks over the C ones.
void bindCallbacks(ExtractRequest& request, VaqProgressCallback progress, VaqFileCallback file,
    VaqOverwriteCallback overwrite)
{
    if (progress) {
        request.progress = [progress](const std::string& name, int64_t done, int64_t total) {
            // Any nonzero return from the callback lets the work go on.
            return progress(name.c_str(), done, total) != 0;
        };
    }
    if (file)
        request.fileDone = [file](int32_t index, int32_t count) { return file(index, count) != 0; };
    if (overwrite) {
        request.overwrite = [overwrite](const OverwriteQuestion& q) {
            // Each 64-bit value goes as its low half, then its high half. The final argument is
            // always 0, and the callback's answer is passed back unchanged.
            return overwrite(static_cast<int32_t>(lowHalf(q.existingSize)), static_cast<int32_t>(highHalf(q.existingSize)),
                static_cast<int32_t>(lowHalf(q.existingTime)), static_cast<int32_t>(highHalf(q.existingTime)),
                static_cast<int32_t>(lowHalf(q.entrySize)), static_cast<int32_t>(highHalf(q.entrySize)),
                static_cast<int32_t>(lowHalf(q.entryTime)), static_cast<int32_t>(highHalf(q.entryTime)),
                q.entryIndex, 0);
        };
    }
}

} // namespace

extern "C" {

VaqListHandle OpenListArchive(const char* archivePath, int32_t, VaqPasswordCallback passwordCallback, int32_t, int32_t,
    int32_t, const char* password, VaqListEntry** firstEntry, int32_t* entryCount)
{
    // Both outputs are cleared first, so a caller sees an empty list on every failure path.
    if (firstEntry)
        *firstEntry = nullptr;
    if (entryCount)
        *entryCount = 0;
    if (!firstEntry || !entryCount) {
        failWith(VAQ_ERROR_GENERAL);
        return nullptr;
    }
    try {
        PasswordSource source(textOrEmpty(password), askThrough(passwordCallback));
        std::vector<ListedEntry> listed;
        if (const int code = listArchive(textOrEmpty(archivePath), source, listed)) {
            failWith(code);
            return nullptr;
        }
        // The count must fit the int32_t output.
        if (listed.size() > static_cast<size_t>(INT32_MAX)) {
            failWith(VAQ_ERROR_GENERAL);
            return nullptr;
        }
        auto list = std::make_unique<VaqArchiveList>();
        list->names.reserve(listed.size());
        list->entries.reserve(listed.size());
        for (ListedEntry& entry : listed)
            list->names.push_back(std::move(entry.name));
        // The record pointers are taken only once every name is in its final place in `names`, so
        // no later insertion can move the text they point to.
        for (size_t i = 0; i < listed.size(); ++i) {
            VaqListEntry out {};
            out.name = list->names[i].c_str();
            out.size = listed[i].size;
            out.fileTime = listed[i].fileTime;
            out.attributes = listed[i].attributes;
            list->entries.push_back(out);
        }
        *firstEntry = list->entries.empty() ? nullptr : list->entries.data();
        *entryCount = static_cast<int32_t>(list->entries.size());
        // The caller owns the handle from here and frees it with CloseListArchive. An empty
        // archive still returns a handle, with a null first entry and a count of 0.
        return list.release();
    } catch (const std::bad_alloc&) {
        failWith(VAQ_ERROR_GENERAL);
        return nullptr;
    }
}

void CloseListArchive(VaqListHandle list)
{
    delete list;
}

// Returns 1 on success and 0 on failure, with the code kept for GetLastArchiveError.
int32_t ExtractArchive(const char* archivePath, int32_t, const char* targetFolder, const TSZW_TARGETFILES* targetFiles,
    int32_t withoutPaths, const char* password, VaqPasswordCallback passwordCallback,
    VaqProgressCallback progressCallback, VaqFileCallback fileCallback, VaqOverwriteCallback overwriteCallback)
{
    try {
        ExtractRequest request;
        request.archivePath = textOrEmpty(archivePath);
        request.targetFolder = textOrEmpty(targetFolder);
        request.withoutPaths = withoutPaths != 0;
        if (targetFiles) {
            // A negative count, or a positive one without a names array, is refused.
            if (targetFiles->count < 0 || (targetFiles->count > 0 && !targetFiles->names))
                return failWith(VAQ_ERROR_ILLEGAL_NAME);
            std::vector<std::string> wanted;
            for (int32_t i = 0; i < targetFiles->count; ++i) {
                if (!targetFiles->names[i])
                    return failWith(VAQ_ERROR_ILLEGAL_NAME);
                wanted.emplace_back(targetFiles->names[i]);
            }
            // A count of 0 gives an empty wanted list, so no entry is wanted; a null targetFiles
            // gives no list, which means every entry.
            request.wantedNames = std::move(wanted);
        }
        // The request keeps only a pointer to this source, which lives until extractArchive
        // returns.
        PasswordSource source(textOrEmpty(password), askThrough(passwordCallback));
        request.password = &source;
        bindCallbacks(request, progressCallback, fileCallback, overwriteCallback);
        if (const int code = extractArchive(request))
            return failWith(code);
        return 1;
    } catch (const std::bad_alloc&) {
        return failWith(VAQ_ERROR_GENERAL);
    }
}

int32_t GetLastArchiveError(int32_t)
{
    // Returns the calling thread's last failure code, or 0 if it has had none.
    return lastArchiveError;
}

} // extern "C"
