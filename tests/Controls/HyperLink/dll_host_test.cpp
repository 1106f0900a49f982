// A host that knows the library only by its file: it loads it, finds the four entry points by
// name, registers it, makes a control through its class factory and unregisters it again.
#include "Controls/HyperLink/server_exports.h"
#include "platform/paths/paths.h"
#include "tests/Controls/HyperLink/registry_snapshot.h"

#include <QFileInfo>
#include <QUuid>
#include <QWidget>
#include <cstring>
#include <dlfcn.h>
#include <gtest/gtest.h>

namespace tarn::hyperlink {
namespace {

using registry::Registry;
using registry::Root;

using RegisterFn = std::int32_t (*)();
using GetClassObjectFn = std::int32_t (*)(const CeltaGuid*, const CeltaGuid*, void**);

const QString kWindowed = QStringLiteral("{253BA974-9CFC-4B9F-8399-6B74111850F5}");
const QString kClasses[] = {kWindowed, QStringLiteral("{E976E482-16C2-421C-AD00-3D7144FEF42A}"),
                            QStringLiteral("{0610F406-654B-4C7C-97EF-E5D25647F10B}")};

CeltaGuid guidOf(const QString& text)
{
    const QUuid u(text);
    CeltaGuid g{u.data1, u.data2, u.data3, {}};
    std::memcpy(g.Data4, u.data4, sizeof g.Data4);
    return g;
}

class LoadedLibrary {
public:
    // RTLD_NOW resolves every symbol while loading, so a missing import makes the load fail here
    // rather than at the first call. RTLD_LOCAL keeps the library's symbols out of global lookup,
    // so they are reached only through entry.
    explicit LoadedLibrary(const char* path) : handle_(dlopen(path, RTLD_NOW | RTLD_LOCAL)) {}
    ~LoadedLibrary()
    {
        if (handle_)
            dlclose(handle_);
    }
    bool isLoaded() const { return handle_ != nullptr; }
    template <typename Fn>
    Fn entry(const char* name) const
    {
        // dlsym returns null for a name the library does not export, which the test checks before
        // calling anything.
        return reinterpret_cast<Fn>(dlsym(handle_, name));
    }

private:
    void* handle_;
};

TEST(DllHost, RegistersMakesAControlAndUnregisters)
{
    testing::TemporaryMachineRoot root;
    // Symlinks and relative parts are resolved, so the comparison with each registered server path
    // does not depend on how the build spells the library path.
    const QString libraryFile = QFileInfo(QStringLiteral(CELTA10_LIBRARY_PATH)).canonicalFilePath();
    LoadedLibrary library(CELTA10_LIBRARY_PATH);
    // dlerror gives the reason a load failed.
    ASSERT_TRUE(library.isLoaded()) << dlerror();
    const auto registerServer = library.entry<RegisterFn>("DllRegisterServer");
    const auto unregisterServer = library.entry<RegisterFn>("DllUnregisterServer");
    const auto getClassObject = library.entry<GetClassObjectFn>("DllGetClassObject");
    const auto canUnloadNow = library.entry<RegisterFn>("DllCanUnloadNow");
    // All four entry points must be found before any of them is called.
    ASSERT_TRUE(registerServer && unregisterServer && getClassObject && canUnloadNow);

    Registry reg;
    // The snapshot is taken before registering and checked at the end to hold only the root entry,
    // so whatever is left after unregistering can be compared with a known start.
    const QStringList before = testing::snapshot(reg, Root::ClassesRoot);
    ASSERT_EQ(registerServer(), 0);
    for (const QString& clsid : kClasses) {
        const QString key = QStringLiteral("CLSID\\") + clsid + QStringLiteral("\\InprocServer32");
        const std::optional<registry::Value> server = reg.value(Root::ClassesRoot, key, QString());
        ASSERT_TRUE(server) << key.toStdString();
        // The stored path is converted to native form before it is compared with the canonical
        // file name.
        EXPECT_EQ(paths::toNative(server->text), libraryFile) << key.toStdString();
    }

    // The host finds the class by its ProgID, as a form that names it would.
    const std::optional<registry::Value> clsid =
        reg.value(Root::ClassesRoot, QStringLiteral("CELTA.CELTAHyperLink\\CLSID"), QString());
    ASSERT_TRUE(clsid);
    // The class id comes from the ProgID's registry entry, so what gets tested is the mapping
    // registration wrote.
    const CeltaGuid windowed = guidOf(clsid->text);
    ClassFactory* factory = nullptr;
    ASSERT_EQ(getClassObject(&windowed, &kClassFactoryInterface, reinterpret_cast<void**>(&factory)), 0);
    void* made = nullptr;
    // The factory is released as soon as the instance exists; the control stays alive, owned
    // below.
    ASSERT_EQ(factory->CreateInstance(nullptr, &kUnknownInterface, &made), 0);
    factory->Release();
    {
        // The control is deleted when this block ends, which comes before the second canUnloadNow
        // check.
        std::unique_ptr<QObject> control(static_cast<QObject*>(made));
        auto* widget = qobject_cast<QWidget*>(control.get());
        ASSERT_NE(widget, nullptr);
        // winId creates the native window if the widget has none yet, and the control's hWnd
        // property must report that same id.
        EXPECT_EQ(control->property("hWnd").value<quintptr>(), quintptr(widget->winId()));
        QObject* properties = control->property("Object").value<QObject*>();
        ASSERT_NE(properties, nullptr);
        EXPECT_TRUE(properties->setProperty("Caption", QStringLiteral("Loaded at run time")));
        EXPECT_EQ(properties->property("Caption").toString(), QStringLiteral("Loaded at run time"));
        // canUnloadNow gives 1 while a control made by the library is alive and 0 once it is gone.
        EXPECT_EQ(canUnloadNow(), 1) << "a control is alive";
    }
    EXPECT_EQ(canUnloadNow(), 0);

    ASSERT_EQ(unregisterServer(), 0);
    // Unregistering must remove every class key written above, not just the one that was used.
    for (const QString& clsid : kClasses)
        EXPECT_FALSE(reg.keyExists(Root::ClassesRoot, QStringLiteral("CLSID\\") + clsid)) << clsid.toStdString();
    EXPECT_FALSE(reg.keyExists(Root::ClassesRoot, QStringLiteral("CELTA.CELTAHyperLink")));
    const QStringList after = testing::snapshot(reg, Root::ClassesRoot);
    // Only the shared parent keys that any machine has stay behind.
    EXPECT_EQ(after, (QStringList{QStringLiteral("[]"), QStringLiteral("[CLSID]"), QStringLiteral("[TypeLib]")}));
    EXPECT_EQ(before, QStringList{QStringLiteral("[]")});
}

} // namespace
} // namespace tarn::hyperlink
