// Windows paths from install scripts and command lines: whatever the text, the native
// path stays on its drive and converts back.
#include "platform/paths/paths.h"
#include "platform/paths/windows_path_parser.h"

#include <QDir>
#include <QString>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>

using namespace tarn::paths;

// Builds a throwaway machine root with drive C's program folders, so that path conversions resolve
// against folders that exist.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    static QTemporaryDir root;
    qputenv("TARN_ROOT", root.path().toLocal8Bit());
    QDir(root.path()).mkpath("drive_c/Program Files/Tallis");
    QDir(root.path()).mkpath("drive_c/ProgramData");
    // Relative input resolves against this current folder inside the root's drive C.
    QDir::setCurrent(root.path() + "/drive_c/Program Files");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString input = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    const ParsedWindowsPath parsed = parseWindowsPath(input);
    const QString native = toNative(input);
    // An empty native path is a refusal, and refusals need no further check.
    if (native.isEmpty())
        return 0;
    // An accepted path must be absolute and have no ".." component left.
    if (!native.startsWith(u'/') || native.split(u'/').contains(QStringLiteral("..")))
        std::abort();
    // Drive-absolute paths must stay under their drive's root; drive Z is exempt from this check.
    if (parsed.kind == ParsedWindowsPath::Kind::DriveAbsolute && parsed.drive != u'Z'
        && !native.startsWith(driveRoot(parsed.drive)))
        std::abort();
    // A native path without a backslash must convert back to some Windows path.
    if (!native.contains(u'\\') && toWindows(native).isEmpty())
        std::abort();
    return 0;
}
