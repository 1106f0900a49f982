/* The archive library's own interface: four C functions that list and extract
 * 7z and zip archives, the only formats it opens (7z without encryption: LZMA,
 * LZMA2, deflate, bzip2, PPMd or stored; BCJ2 before any of them, x86 BCJ before
 * any of them but PPMd, delta before LZMA or LZMA2, the ARM, ARM Thumb, SPARC,
 * PowerPC and IA-64 filters before LZMA2 only; zip stored, deflate, bzip2, LZMA,
 * XZ, zstd or PPMd, plain, with AES-128/256 or with the traditional zip
 * encryption). Extraction refuses an archive packed with any other chain
 * (VAQ_ERROR_CANNOT_OPEN) before it writes anything. A 7z archive behind a program
 * (a self-extractor) is not opened, nor a zip archive whose entries disagree with
 * its central directory. The setup program reaches it through the wrapper in
 * archive_wrapper.h; other programs may call it directly.
 *
 * How the calls map onto this platform:
 * - Texts (archive and folder paths, entry names, passwords) are zero-terminated
 *   UTF-8 strings.
 * - Integers that the calls define as 32-bit are int32_t; sizes are 64-bit;
 *   entry times are FILETIME values (100 ns steps since 1601-01-01, UTC) held
 *   in a uint64_t; attributes are the Windows attribute bits listed below.
 * - Callbacks use the platform's C calling convention.
 * - A list handle is an opaque pointer; NULL means failure.
 * - Names in the list are paths inside the archive as stored there. Extraction
 *   reads "/" and "\" in them as folder separators.
 *
 * Error codes (GetLastArchiveError) are kept per thread: read them on the thread
 * that made the failing call.
 */
#pragma once

#include "platform/archive/vaq_export.h"

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Error codes of the last failed call. */
#define VAQ_ERROR_GENERAL 1000          /* bad arguments, out of memory, read errors */
#define VAQ_ERROR_NOT_FOUND 1001        /* no archive file at the path */
#define VAQ_ERROR_ILLEGAL_NAME 1002     /* an empty or missing name in the wanted-files list */
#define VAQ_ERROR_CANNOT_OPEN 1003      /* unsupported or damaged archive, wrong or missing password */
#define VAQ_ERROR_STOPPED 1004          /* a callback asked to stop */
#define VAQ_ERROR_UNSAFE_ENTRY 1005     /* an entry would land or point outside the target folder */
#define VAQ_ERROR_CANNOT_WRITE 1006     /* the target folder or a file in it cannot be written */
#define VAQ_ERROR_DAMAGED_DATA 1007     /* an entry's data is damaged (checksum, truncation) */
#define VAQ_ERROR_NAME_NOT_IN_ARCHIVE 1008 /* a wanted name is not in the archive */

/* Attribute bits in a list entry, as the Windows file attributes. */
#define VAQ_ATTRIBUTE_READONLY 0x01u
#define VAQ_ATTRIBUTE_DIRECTORY 0x10u
#define VAQ_ATTRIBUTE_ARCHIVE 0x20u     /* set for every file */
#define VAQ_ATTRIBUTE_LINK 0x400u       /* a symbolic link (reparse point) */

/* One archive entry; 48 bytes on a 64-bit platform. */
typedef struct VaqListEntry {
    const char* name;     /* path inside the archive, owned by the list */
    uint64_t size;        /* unpacked size in bytes */
    uint64_t packedSize;  /* 0: the reader does not report stored sizes */
    uint64_t reserved1;
    uint64_t fileTime;    /* last modification, FILETIME (UTC); 0 when the entry has none */
    uint32_t attributes;  /* VAQ_ATTRIBUTE_* bits */
    uint32_t reserved2;
} VaqListEntry;

/* The names of the entries to extract. */
typedef struct TSZW_TARGETFILES {
    const char* const* names; /* count pointers to entry names, as listed */
    int32_t count;
} TSZW_TARGETFILES;

typedef struct VaqArchiveList* VaqListHandle;

/* The size of the buffer handed to the password callback, the terminating zero
 * included. */
#define VAQ_PASSWORD_BUFFER_SIZE 1024

/* Asked when an encrypted entry needs a password that the call's password
 * argument did not supply (it is absent or wrong). Copy a zero-terminated
 * password into buffer and return 1, or return 0 when there is none. The library
 * asks at most once per call. */
typedef int32_t (*VaqPasswordCallback)(char* buffer);

/* Extraction progress over all the files being extracted: called when a file
 * begins and after every mebibyte of data. Return 0 to stop the extraction. */
typedef int32_t (*VaqProgressCallback)(const char* fileName, int64_t bytesDone, int64_t bytesTotal);

/* Called after each extracted file with its position among the wanted entries
 * (from 0) and their number. Return 0 to stop the extraction. */
typedef int32_t (*VaqFileCallback)(int32_t entryIndex, int32_t entryCount);

/* Answers of the overwrite callback. */
#define VAQ_OVERWRITE_KEEP 1    /* keep the file on disk, skip the entry */
#define VAQ_OVERWRITE_REPLACE 4 /* replace the file on disk */

/* Asked when an entry's file (or link) already exists in the target folder. The
 * values: size of the file on disk (low, high 32 bits), its modification time as
 * FILETIME (low, high), size of the entry (low, high), its FILETIME (low, high),
 * the entry's position among the wanted entries, 0. Return VAQ_OVERWRITE_KEEP or
 * VAQ_OVERWRITE_REPLACE; any other answer stops the extraction. Without a
 * callback existing files are replaced. */
typedef int32_t (*VaqOverwriteCallback)(int32_t existingSizeLow, int32_t existingSizeHigh,
    int32_t existingTimeLow, int32_t existingTimeHigh, int32_t entrySizeLow, int32_t entrySizeHigh,
    int32_t entryTimeLow, int32_t entryTimeHigh, int32_t entryIndex, int32_t reserved);

/* Lists the archive. reserved1 to reserved4 are 0. password may be NULL or
 * empty. With an encrypted entry in the archive the password is checked on the
 * first one, so a wrong password fails the listing (VAQ_ERROR_CANNOT_OPEN). On
 * success *firstEntry points to *entryCount consecutive entries (NULL and 0 for
 * an empty archive) that stay valid until CloseListArchive. */
VAQ_EXPORT VaqListHandle OpenListArchive(const char* archivePath, int32_t reserved1,
    VaqPasswordCallback passwordCallback, int32_t reserved2, int32_t reserved3, int32_t reserved4,
    const char* password, VaqListEntry** firstEntry, int32_t* entryCount);

/* Frees a list; NULL is ignored. */
VAQ_EXPORT void CloseListArchive(VaqListHandle list);

/* Extracts the wanted entries (all entries when targetFiles is NULL) into
 * targetFolder, which is created when missing; its trailing separator is
 * optional. command is 1. withoutPaths 0 recreates the entries' folders below
 * the target folder; 1 puts every file straight into the target folder and
 * leaves folders out. Any callback may be NULL.
 *
 * Nothing is written when a wanted entry's name climbs out of the target folder
 * (".." or an absolute path), when a link would point out of it, or for hard
 * links and device or pipe entries (VAQ_ERROR_UNSAFE_ENTRY). Every file arrives
 * whole or not at all: it gets its name only once complete, so a failure never
 * leaves a half-written file nor spoils the file it would have replaced. Files
 * extracted before a failure stay. An entry for the target folder itself ("."
 * or "./") is accepted and leaves the folder as it is.
 *
 * The callbacks run on a helper thread of the library while the caller waits;
 * they must not start another archive call that would wait for this one.
 * Returns non-zero on success, 0 on failure. */
VAQ_EXPORT int32_t ExtractArchive(const char* archivePath, int32_t command, const char* targetFolder,
    const TSZW_TARGETFILES* targetFiles, int32_t withoutPaths, const char* password,
    VaqPasswordCallback passwordCallback, VaqProgressCallback progressCallback,
    VaqFileCallback fileCallback, VaqOverwriteCallback overwriteCallback);

/* The error code of this thread's last failed call (0 before any failure).
 * reserved is 0. */
VAQ_EXPORT int32_t GetLastArchiveError(int32_t reserved);

#ifdef __cplusplus
}
#endif
