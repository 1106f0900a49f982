#include "setup/programs/plugin_library.h"

#include "platform/files/file_handle.h"
#include "platform/files/held_name.h"
#include "platform/paths/native_files.h"
#include "platform/text/ansi_code_page.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>

#include <cstring>
#include <memory>
#include <vector>

#include <dlfcn.h>

namespace tarn::setup {

namespace {

struct LibraryCloser {
    void operator()(void* handle) const { dlclose(handle); }
};

// The plug-in sees ANSI text: characters the code page lacks become "?".
QByteArray ansiBytes(const QString& text)
{
    if (auto bytes = tarn::text::EncodeAnsiText(text))
        return *bytes;
    QString replaced = text;
    for (QChar& c : replaced)
        if (!tarn::text::EncodeAnsiText(QString(c)))
            c = u'?';
    return tarn::text::EncodeAnsiText(replaced).value_or(QByteArray());
}

// Far beyond any variable store a script holds; a larger claim is a broken plug-in.
constexpr std::int32_t kLargestPluginAnswer = 256 * 1024 * 1024;

} // namespace

std::int32_t RunPluginLibrary(std::intptr_t parent, const QString& nativeLibraryPath, const QString& state,
                              const QString& parameters, PluginProgressFn progress, std::int32_t* value,
                              QString& result, QString* failure)
{
    auto fail = [failure](const QString& why) {
        if (failure)
            *failure = why;
        return -1;
    };
    // Only an absolute path: a bare name would let the loader search its own folders.
    if (!QFileInfo(nativeLibraryPath).isAbsolute())
        return fail(QStringLiteral("the plug-in path is not absolute"));
    // Loaded through the handle that was checked: as root, only a library no other
    // account could have changed.
    QString refused;
    const tarn::files::FileHandle held = tarn::paths::OpenFileToRun(nativeLibraryPath, &refused);
    if (!held)
        return fail(refused);
    const QByteArray file = QFile::encodeName(tarn::files::HeldName(held.get()));
    std::unique_ptr<void, LibraryCloser> library(dlopen(file.constData(), RTLD_NOW | RTLD_LOCAL));
    if (!library)
        return fail(QString::fromLocal8Bit(dlerror()));
    const auto entry = reinterpret_cast<RunTimeExecuteFn>(dlsym(library.get(), kPluginEntryPoint));
    if (!entry)
        return fail(QStringLiteral("the library exports no ") + QLatin1String(kPluginEntryPoint));

    const QByteArray stateBytes = ansiBytes(state);
    const QByteArray parameterBytes = ansiBytes(parameters);
    std::int32_t length = -1;
    try {
        length = entry(parent, stateBytes.constData(), parameterBytes.constData(), progress, value, nullptr);
    } catch (...) {
        return fail(QStringLiteral("the plug-in raised an exception"));
    }
    if (length < 0)
        return fail(QStringLiteral("the plug-in reported failure"));

    // Cleared, so a plug-in that writes less than it announced leaves zeros behind
    // instead of whatever the memory held; the last byte stays zero in any case.
    if (length > kLargestPluginAnswer)
        return fail(QStringLiteral("the plug-in announced an answer too large to take"));
    std::vector<char> buffer(static_cast<std::size_t>(length) + 1, '\0');
    try {
        entry(parent, stateBytes.constData(), parameterBytes.constData(), progress, value, buffer.data());
        buffer.back() = '\0';
        result = tarn::text::DecodeAnsiText(QByteArray(buffer.data(), static_cast<qsizetype>(std::strlen(buffer.data()))));
    } catch (...) {
        if (failure)
            *failure = QStringLiteral("the plug-in raised an exception while writing its answer");
    }
    return length;
}

} // namespace tarn::setup
