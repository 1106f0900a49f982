/*
 * Tests DllRegisterServer and DllUnregisterServer against a registry kept under a temporary
 * TARN_ROOT. A TemporaryMachineRoot is created before each Registry, and other servers' entries
 * sit beside the library's own. The tests compare registry snapshots, so unregistering must
 * restore the classes root exactly, keeping the neighbours, while repeated calls still succeed.
 * Other cases cover removing an emptied type library key, leaving a ProgID that another server has
 * taken over, and failing with no writes when the library path cannot be written as a Windows
 * path.
 */
#include "Controls/HyperLink/server_classes.h"
#include "Controls/HyperLink/server_exports.h"
#include "Controls/HyperLink/server_registration.h"
#include "platform/paths/paths.h"
#include "tests/Controls/HyperLink/hyperlink_fakes.h"
#include "tests/Controls/HyperLink/registry_snapshot.h"

#include <QFileInfo>
#include <gtest/gtest.h>

namespace tarn::hyperlink {
namespace {

using registry::Registry;
using registry::Root;
using registry::Value;
using testing::snapshot;
using testing::TemporaryMachineRoot;

constexpr Root kClasses = Root::ClassesRoot;
// This is another server's class id. It is used both as a neighbour that must survive and as the
// new owner of a ProgID.
const QString kOtherClsid = QStringLiteral("{11111111-2222-3333-4444-555555555555}");

// The function returns the string value, or "<missing>" when the value is absent or not a string,
// so failed comparisons print readably. An empty name reads the key's default value.
QString text(const Registry& reg, const QString& key, const QString& name = QString())
{
    const std::optional<Value> v = reg.value(kClasses, key, name);
    return v && v->type == registry::ValueType::String ? v->text : QStringLiteral("<missing>");
}

// The expected library path is compared in canonical form, both against the result of
// `paths::toNative` and as the base for the HELPDIR folder.
QString libraryPath()
{
    return QFileInfo(QStringLiteral(CELTA10_LIBRARY_PATH)).canonicalFilePath();
}

// A classes root as any machine has it, with another server's entries beside ours.
struct MachineWithNeighbours {
    // `root` is declared before `reg`, and members are built in declaration order. TARN_ROOT
    // therefore already names the temporary folder when `reg` is constructed.
    TemporaryMachineRoot root;
    Registry reg;

    MachineWithNeighbours()
    {
        EXPECT_TRUE(reg.createKey(kClasses, QStringLiteral("CLSID")));
        EXPECT_TRUE(reg.createKey(kClasses, QStringLiteral("TypeLib")));
        EXPECT_TRUE(reg.setValue(kClasses, QStringLiteral("CLSID\\") + kOtherClsid + QStringLiteral("\\InprocServer32"),
                                 QString(), Value::fromString(QStringLiteral("C:\\Other\\other.dll"))));
        EXPECT_TRUE(reg.setValue(kClasses, QStringLiteral("Other.Thing\\CLSID"), QString(), Value::fromString(kOtherClsid)));
        // A later version of the same type library, registered by another copy.
        EXPECT_TRUE(reg.setValue(kClasses, QStringLiteral("TypeLib\\") + registryForm(typeLibraryId()) + QStringLiteral("\\2.0"),
                                 QString(), Value::fromString(QStringLiteral("later"))));
    }
};

TEST(ServerRegistration, RegistersEveryClassLikeAnInProcessServer)
{
    MachineWithNeighbours machine;
    ASSERT_EQ(DllRegisterServer(), kResultOk);
    const Registry& reg = machine.reg;
    // The InprocServer32 value holds the Windows spelling of the library path. An empty conversion
    // would make every path comparison below meaningless.
    const QString libraryWindows = paths::toWindows(libraryPath());
    ASSERT_FALSE(libraryWindows.isEmpty());

    struct Row {
        const char* clsid;
        const char* progId;
        const char* description;
        bool control;
    };
    const Row rows[] = {
        {"{253BA974-9CFC-4B9F-8399-6B74111850F5}", "CELTA.CELTAHyperLink", "Ondrel Hyperlink Control 1.0 (Windowed)", true},
        {"{E976E482-16C2-421C-AD00-3D7144FEF42A}", "CELTA.CELTAHyperLinkWL", "Ondrel Hyperlink Control 1.0 (Windowless)",
         true},
        {"{0610F406-654B-4C7C-97EF-E5D25647F10B}", "CELTA.HyperLinkPage", "HyperLinkPage", false},
    };
    const QString typeLibrary = registryForm(typeLibraryId());
    for (const Row& row : rows) {
        const QString key = QStringLiteral("CLSID\\") + QLatin1String(row.clsid);
        SCOPED_TRACE(row.progId);
        EXPECT_EQ(text(reg, key), QLatin1String(row.description));
        EXPECT_EQ(text(reg, key + QStringLiteral("\\InprocServer32")), libraryWindows);
        EXPECT_EQ(paths::toNative(text(reg, key + QStringLiteral("\\InprocServer32"))), libraryPath());
        EXPECT_EQ(text(reg, key + QStringLiteral("\\InprocServer32"), QStringLiteral("ThreadingModel")),
                  QStringLiteral("Apartment"));
        EXPECT_EQ(text(reg, key + QStringLiteral("\\ProgID")), QLatin1String(row.progId));
        EXPECT_EQ(text(reg, key + QStringLiteral("\\TypeLib")), typeLibrary);
        EXPECT_EQ(text(reg, key + QStringLiteral("\\Version")), QStringLiteral("1.0"));
        // Only the two hyperlink classes get a Control key; the property page does not.
        EXPECT_EQ(reg.keyExists(kClasses, key + QStringLiteral("\\Control")), row.control);
        EXPECT_EQ(text(reg, QLatin1String(row.progId)), QLatin1String(row.description));
        EXPECT_EQ(text(reg, QLatin1String(row.progId) + QStringLiteral("\\CLSID")), QLatin1String(row.clsid));
    }
    // Version 1.0 of the type library must name the library under 0\win32, set FLAGS to "0", and
    // point HELPDIR at the folder holding the library.
    const QString version = QStringLiteral("TypeLib\\") + typeLibrary + QStringLiteral("\\1.0");
    EXPECT_EQ(text(reg, version), QStringLiteral("Ondrel HyperLink Controls 1.0"));
    EXPECT_EQ(text(reg, version + QStringLiteral("\\0\\win32")), libraryWindows);
    EXPECT_EQ(text(reg, version + QStringLiteral("\\FLAGS")), QStringLiteral("0"));
    EXPECT_EQ(text(reg, version + QStringLiteral("\\HELPDIR")), paths::toWindows(QFileInfo(libraryPath()).path()));
}

TEST(ServerRegistration, UnregisterRemovesExactlyWhatRegisterWrote)
{
    MachineWithNeighbours machine;
    const QStringList before = snapshot(machine.reg, kClasses);
    ASSERT_EQ(DllRegisterServer(), kResultOk);
    // A second registration over the first must succeed. The later snapshot check then shows it
    // added nothing that unregistering would leave behind.
    ASSERT_EQ(DllRegisterServer(), kResultOk) << "registering again is no failure";
    EXPECT_NE(snapshot(machine.reg, kClasses), before);
    ASSERT_EQ(DllUnregisterServer(), kResultOk);
    EXPECT_EQ(snapshot(machine.reg, kClasses), before);
    // A second unregister finds nothing of the library's and must still succeed without touching
    // the neighbours.
    EXPECT_EQ(DllUnregisterServer(), kResultOk) << "removing what is not there is no failure";
    EXPECT_EQ(snapshot(machine.reg, kClasses), before);
}

// Without a neighbouring version, removing version 1.0 leaves the type library's own key empty,
// and that key must go too.
TEST(ServerRegistration, EmptyTypeLibraryKeyGoesWithTheLastVersion)
{
    TemporaryMachineRoot root;
    Registry reg;
    ASSERT_TRUE(reg.createKey(kClasses, QStringLiteral("TypeLib")));
    ASSERT_EQ(DllRegisterServer(), kResultOk);
    ASSERT_EQ(DllUnregisterServer(), kResultOk);
    // Only the children of TypeLib are checked. The TypeLib key itself, created before
    // registering, may remain.
    EXPECT_TRUE(reg.subKeys(kClasses, QStringLiteral("TypeLib")).isEmpty());
}

// A ProgID whose CLSID now names another class belongs to that server and is left in place. The
// library's other ProgID and its CLSID keys are still removed.
TEST(ServerRegistration, ProgIdTakenOverByAnotherServerStays)
{
    MachineWithNeighbours machine;
    ASSERT_EQ(DllRegisterServer(), kResultOk);
    ASSERT_TRUE(machine.reg.setValue(kClasses, QStringLiteral("CELTA.CELTAHyperLink\\CLSID"), QString(),
                                     Value::fromString(kOtherClsid)));
    ASSERT_EQ(DllUnregisterServer(), kResultOk);
    EXPECT_EQ(text(machine.reg, QStringLiteral("CELTA.CELTAHyperLink\\CLSID")), kOtherClsid);
    EXPECT_FALSE(machine.reg.keyExists(kClasses, QStringLiteral("CELTA.CELTAHyperLinkWL")));
    EXPECT_FALSE(machine.reg.keyExists(kClasses, QStringLiteral("CLSID\\{253BA974-9CFC-4B9F-8399-6B74111850F5}")));
}

TEST(ServerRegistration, PathWindowsCannotSpellWritesNothing)
{
    MachineWithNeighbours machine;
    const QStringList before = snapshot(machine.reg, kClasses);
    QString error;
    // `registerServer` is called directly with a file name containing a backslash. The call must
    // fail, name the path in the error, and leave the snapshot unchanged.
    EXPECT_FALSE(registerServer(machine.reg, machine.root.path() + QStringLiteral("/odd\\name.so"), &error));
    EXPECT_TRUE(error.contains(QStringLiteral("odd\\name.so"))) << error.toStdString();
    EXPECT_EQ(snapshot(machine.reg, kClasses), before);
}

} // namespace
} // namespace tarn::hyperlink
