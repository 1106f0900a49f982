/*
 * Exercises the library's class-object entry points. DllGetClassObject hands out a ClassFactory
 * for each of three class ids, and the factory's CreateInstance builds the matching QObject. The
 * tests check the error codes for unknown ids, unsupported interfaces, null out-pointers and
 * aggregation requests. DllCanUnloadNow must report busy while any factory, created object or
 * server lock is alive. Another test checks that toGuid and toUuid keep the identifier's field
 * layout.
 */
#include "Controls/HyperLink/class_factory.h"
#include "Controls/HyperLink/hyperlink_control.h"
#include "Controls/HyperLink/hyperlink_windowless.h"
#include "Controls/HyperLink/property_page.h"
#include "Controls/HyperLink/server_exports.h"

#include <gtest/gtest.h>
#include <memory>

namespace tarn::hyperlink {
namespace {

// The braced text is parsed by QUuid and then converted field by field with `toGuid`.
CeltaGuid guidOf(const char* text)
{
    return toGuid(QUuid(QString::fromLatin1(text)));
}

// Releases a factory reference when the test is done with it.
struct FactoryRef {
    ClassFactory* factory = nullptr;
    ~FactoryRef()
    {
        if (factory)
            factory->Release();
    }
};

// Each object created through kUnknownInterface comes back as a pointer that can be cast to
// QObject and deleted by the caller, so a `unique_ptr` owns it here. Only the windowless class is
// expected not to be a widget.
TEST(ClassObjects, EachServedClassMakesItsObject)
{
    struct Row {
        const char* clsid;
        const char* className;
        bool isWidget;
    };
    const Row rows[] = {
        {"{253BA974-9CFC-4B9F-8399-6B74111850F5}", HyperLinkControl::staticMetaObject.className(), true},
        {"{E976E482-16C2-421C-AD00-3D7144FEF42A}", HyperLinkWindowless::staticMetaObject.className(), false},
        {"{0610F406-654B-4C7C-97EF-E5D25647F10B}", PropertyPage::staticMetaObject.className(), true},
    };
    for (const Row& row : rows) {
        const CeltaGuid clsid = guidOf(row.clsid);
        FactoryRef ref;
        ASSERT_EQ(DllGetClassObject(&clsid, &kClassFactoryInterface, reinterpret_cast<void**>(&ref.factory)),
                  kResultOk);
        ASSERT_NE(ref.factory, nullptr);
        void* made = nullptr;
        ASSERT_EQ(ref.factory->CreateInstance(nullptr, &kUnknownInterface, &made), kResultOk);
        std::unique_ptr<QObject> object(static_cast<QObject*>(made));
        EXPECT_STREQ(object->metaObject()->className(), row.className);
        EXPECT_EQ(object->isWidgetType(), row.isWidget);
    }
}

TEST(ClassObjects, RefusesWhatItCannotServe)
{
    const CeltaGuid windowed = guidOf("{253BA974-9CFC-4B9F-8399-6B74111850F5}");
    const CeltaGuid unknownClass = guidOf("{00000000-1111-2222-3333-444444444444}");
    // The out-pointer starts as a non-null sentinel, so the test can see that a failing call
    // clears it.
    void* out = reinterpret_cast<void*>(0x1);
    EXPECT_EQ(DllGetClassObject(&unknownClass, &kClassFactoryInterface, &out), kClassNotAvailable);
    EXPECT_EQ(out, nullptr);
    out = reinterpret_cast<void*>(0x1);
    EXPECT_EQ(DllGetClassObject(&windowed, &kDispatchInterface, &out), kNoInterface);
    EXPECT_EQ(out, nullptr);
    // A null out-pointer and a null class id are both rejected before any lookup.
    EXPECT_EQ(DllGetClassObject(&windowed, &kClassFactoryInterface, nullptr), kInvalidPointer);
    EXPECT_EQ(DllGetClassObject(nullptr, &kClassFactoryInterface, &out), kInvalidPointer);

    FactoryRef ref;
    // Asking the factory for kUnknownInterface also yields the factory itself.
    ASSERT_EQ(DllGetClassObject(&windowed, &kUnknownInterface, reinterpret_cast<void**>(&ref.factory)), kResultOk);
    void* made = reinterpret_cast<void*>(0x1);
    int outer = 0;
    // Any non-null outer pointer is treated as an aggregation request and refused, and `made` is
    // cleared.
    EXPECT_EQ(ref.factory->CreateInstance(&outer, &kUnknownInterface, &made), kNoAggregation);
    EXPECT_EQ(made, nullptr);
    EXPECT_EQ(ref.factory->CreateInstance(nullptr, &kClassFactoryInterface, &made), kNoInterface);
    EXPECT_EQ(ref.factory->CreateInstance(nullptr, &kUnknownInterface, nullptr), kInvalidPointer);
}

// The test starts by requiring that nothing is alive, so earlier tests must have released
// everything they took. Tracing the counts: getting the factory gives it one reference, AddRef
// makes 2, and the two Releases bring it to 0. After that, only the created page keeps the library
// busy.
TEST(ClassObjects, LibraryStaysLoadedWhileAnythingItMadeLivesOrIsLocked)
{
    ASSERT_EQ(DllCanUnloadNow(), kResultOk);
    const CeltaGuid page = guidOf("{0610F406-654B-4C7C-97EF-E5D25647F10B}");
    ClassFactory* factory = nullptr;
    ASSERT_EQ(DllGetClassObject(&page, &kClassFactoryInterface, reinterpret_cast<void**>(&factory)), kResultOk);
    EXPECT_EQ(DllCanUnloadNow(), kResultFalse) << "a factory is alive";

    void* made = nullptr;
    ASSERT_EQ(factory->CreateInstance(nullptr, &kDispatchInterface, &made), kResultOk);
    EXPECT_EQ(factory->AddRef(), 2u);
    EXPECT_EQ(factory->Release(), 1u);
    EXPECT_EQ(factory->Release(), 0u);
    EXPECT_EQ(DllCanUnloadNow(), kResultFalse) << "the page is alive";
    delete static_cast<QObject*>(made);
    EXPECT_EQ(DllCanUnloadNow(), kResultOk);

    ASSERT_EQ(DllGetClassObject(&page, &kClassFactoryInterface, reinterpret_cast<void**>(&factory)), kResultOk);
    // The lock is taken before the factory's last reference goes, so the lock alone must keep the
    // library loaded.
    factory->LockServer(true);
    factory->Release();
    EXPECT_EQ(DllCanUnloadNow(), kResultFalse) << "a host holds a lock";
    ASSERT_EQ(DllGetClassObject(&page, &kClassFactoryInterface, reinterpret_cast<void**>(&factory)), kResultOk);
    factory->LockServer(false);
    factory->LockServer(false); // one unlock too many must not pin or free the library early
    factory->Release();
    EXPECT_EQ(DllCanUnloadNow(), kResultOk);
}

// `Data1` holds the first eight hex digits as a 32-bit number, and `Data2` and `Data3` hold the
// next two groups. `Data4` holds the last two groups byte by byte: 0x83 comes from "8399", and
// 0xF5 is the final byte. Converting back with `toUuid` must give the same id, and the struct must
// be exactly 16 bytes.
TEST(ClassObjects, IdentifiersKeepTheirLayout)
{
    const QUuid id(QStringLiteral("{253BA974-9CFC-4B9F-8399-6B74111850F5}"));
    const CeltaGuid g = toGuid(id);
    EXPECT_EQ(g.Data1, 0x253BA974u);
    EXPECT_EQ(g.Data2, 0x9CFCu);
    EXPECT_EQ(g.Data3, 0x4B9Fu);
    EXPECT_EQ(g.Data4[0], 0x83u);
    EXPECT_EQ(g.Data4[7], 0xF5u);
    EXPECT_EQ(toUuid(g), id);
    static_assert(sizeof(CeltaGuid) == 16);
}

} // namespace
} // namespace tarn::hyperlink
