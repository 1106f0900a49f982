// Test archives made with libarchive's writer in a temporary folder, so every
// test builds exactly the archive it talks about.
#pragma once

#include <QByteArray>
#include <QString>

#include <string>
#include <vector>

namespace tarn::archive::testing {

struct FixtureEntry {
    enum class Kind { File, Folder, Link, Pipe };
    std::string name;
    Kind kind = Kind::File;
    QByteArray data;        // of a file
    std::string linkTarget; // of a link
    long long modified = 1'600'000'000; // seconds since 1970, UTC
};

FixtureEntry file(std::string name, QByteArray data);
FixtureEntry folder(std::string name);
FixtureEntry link(std::string name, std::string target);
FixtureEntry pipe(std::string name); // a named pipe; the 7z writer stores those

enum class FixtureFormat {
    SevenZip,
    Zip,          // deflated
    ZipStored,    // no compression, so tests can find and spoil the data
    ZipAes128,
    ZipAes256,
    ZipTraditional,
    Tar,          // a format the library does not accept
};

// Writes the archive; the password is used by the encrypted zip formats.
// Fails the running test when libarchive refuses.
void writeArchive(const QString& path, FixtureFormat format, const std::vector<FixtureEntry>& entries,
    const std::string& password = {});

QByteArray readWholeFile(const QString& path);
void writeWholeFile(const QString& path, const QByteArray& data);

// Overwrites the first occurrence of needle in the file with its bytes inverted.
void spoilFirst(const QString& path, const QByteArray& needle);

} // namespace tarn::archive::testing
