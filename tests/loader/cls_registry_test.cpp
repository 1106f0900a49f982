// The registry class the loader and the configurator keep their settings with.
#include "configurator/link/common/cls_registry.h"
#include "platform/registry/registry.h"
#include "tests/loader/loader_test_support.h"

#include <gtest/gtest.h>

using tarn::link::clsRegistry;
using namespace tarn::registry;

namespace {

// The loader's registry class takes the root as a name, so the tests pass it as text.
const QString kUser = QStringLiteral("HKEY_CURRENT_USER");

} // namespace

TEST(clsRegistry, SavedValuesLoadWithTheirKind)
{
    tarn::loader::test::TempRoot root;
    clsRegistry reg;
    const QString key = QStringLiteral("Software\\Test\\Values");
    // SaveValue returns false when the value was saved and true when it was not, as the unknown
    // root below shows.
    EXPECT_FALSE(reg.SaveValue(key, QStringLiteral("Text"), QStringLiteral("COM3"), kUser, true));
    EXPECT_FALSE(reg.SaveValue(key, QStringLiteral("Number"), 4800, kUser, true));
    // With the last argument false the number is kept as four bytes, low byte first: -2 gives FE
    // FF FF FF.
    EXPECT_FALSE(reg.SaveValue(key, QStringLiteral("Bytes"), -2, kUser, false));

    const QVariant text = reg.LoadValue(key, QStringLiteral("Text"), QStringLiteral("x"), kUser);
    // Loading keeps the kind each value was saved with: text as QString, a number saved with true
    // as Int, one saved with false as QByteArray.
    EXPECT_EQ(text.typeId(), QMetaType::QString);
    EXPECT_EQ(text.toString(), QStringLiteral("COM3"));
    const QVariant number = reg.LoadValue(key, QStringLiteral("Number"), 0, kUser);
    EXPECT_EQ(number.typeId(), QMetaType::Int);
    EXPECT_EQ(number.toInt(), 4800);
    const QVariant bytes = reg.LoadValue(key, QStringLiteral("Bytes"), 0, kUser);
    EXPECT_EQ(bytes.typeId(), QMetaType::QByteArray);
    EXPECT_EQ(bytes.toByteArray(), QByteArray("\xFE\xFF\xFF\xFF", 4));

    // What the store holds for a text is a plain string value.
    const auto raw = Registry().value(Root::CurrentUser, key, QStringLiteral("Text"));
    ASSERT_TRUE(raw.has_value());
    EXPECT_EQ(raw->type, ValueType::String);
}

TEST(clsRegistry, MissingOrUnreadableGivesTheDefault)
{
    tarn::loader::test::TempRoot root;
    clsRegistry reg;
    Registry store;
    const QString key = QStringLiteral("Software\\Test");
    // These kinds are written straight to the store, since the class under test is only asked to
    // read them.
    ASSERT_TRUE(store.setValue(Root::CurrentUser, key, QStringLiteral("LongExpand"),
                               Value::fromExpandString(QStringLiteral("%PATH%"))));
    ASSERT_TRUE(store.setValue(Root::CurrentUser, key, QStringLiteral("ShortExpand"),
                               Value::fromExpandString(QStringLiteral("ab"))));
    ASSERT_TRUE(store.setValue(Root::CurrentUser, key, QStringLiteral("Multi"),
                               Value::fromMultiString({QStringLiteral("one"), QStringLiteral("two")})));
    ASSERT_TRUE(store.setValue(Root::CurrentUser, key, QStringLiteral("Quad"), Value::fromQWord(5)));
    ASSERT_TRUE(store.setValue(Root::CurrentUser, key, QStringLiteral("NoBytes"), Value::fromBinary({})));

    const QVariant fallback = QStringLiteral("ERROR");
    // Only a short expandable text comes back, as a number: "ab" gives 0x6261, the bytes of 'a'
    // and 'b' read low byte first. Longer expandable text, multi-strings, eight-byte numbers,
    // empty binaries, unknown roots and missing keys or values all give the fallback, and the root
    // name is matched without regard to case.
    const struct {
        const char* name;
        QString key;
        QString item;
        QString root;
        QVariant expected;
    } rows[] = {
        {"missing key", QStringLiteral("Software\\Nothing"), QStringLiteral("x"), kUser, fallback},
        {"missing value", key, QStringLiteral("x"), kUser, fallback},
        {"unknown root", key, QStringLiteral("Quad"), QStringLiteral("HKEY_PERFORMANCE_DATA"), fallback},
        {"long expandable text", key, QStringLiteral("LongExpand"), kUser, fallback},
        {"short expandable text as a number", key, QStringLiteral("ShortExpand"), kUser, QVariant(0x6261)},
        {"multi-string", key, QStringLiteral("Multi"), kUser, fallback},
        {"eight-byte number", key, QStringLiteral("Quad"), kUser, fallback},
        {"empty binary", key, QStringLiteral("NoBytes"), kUser, fallback},
        {"root name in lower case", key, QStringLiteral("ShortExpand"), QStringLiteral("hkey_current_user"),
         QVariant(0x6261)},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Every row passes the same fallback, so a row expecting it shows the load failed rather
        // than read a value.
        EXPECT_EQ(reg.LoadValue(row.key, row.item, fallback, row.root), row.expected);
    }
}

TEST(clsRegistry, LeadingBackslashAndRoots)
{
    tarn::loader::test::TempRoot root;
    clsRegistry reg;
    // The leading backslash is dropped: the key exists and loads under the name without it.
    EXPECT_FALSE(reg.SaveValue(QStringLiteral("\\Software\\Quillon\\CommSettings"), QStringLiteral("ComPort"),
                               QStringLiteral("COM2"), kUser, true));
    EXPECT_TRUE(Registry().keyExists(Root::CurrentUser, QStringLiteral("Software\\Quillon\\CommSettings")));
    EXPECT_EQ(reg.LoadValue(QStringLiteral("Software\\Quillon\\CommSettings"), QStringLiteral("ComPort"), {}, kUser),
              QVariant(QStringLiteral("COM2")));

    // An unknown root makes SaveValue fail, while a root name in lower case is accepted and the
    // key is made under the local machine root.
    EXPECT_TRUE(reg.SaveValue(QStringLiteral("Software\\X"), QStringLiteral("v"), QStringLiteral("t"),
                              QStringLiteral("HKEY_PERFORMANCE_DATA"), true));
    EXPECT_FALSE(reg.SaveValue(QStringLiteral("Software\\X"), QStringLiteral("v"), QStringLiteral("t"),
                               QStringLiteral("hkey_local_machine"), true));
    EXPECT_TRUE(Registry().keyExists(Root::LocalMachine, QStringLiteral("Software\\X")));
}

TEST(clsRegistry, CreateEnumerateAndDelete)
{
    tarn::loader::test::TempRoot root;
    clsRegistry reg;
    const QString base = QStringLiteral("Software\\Enum");
    // CreateKey makes each subkey with a value v of "1" and also returns false on success.
    for (const char* name : {"Zeta", "alpha", "Mid"})
        EXPECT_FALSE(reg.CreateKey(base + QLatin1Char('\\') + QLatin1String(name), QStringLiteral("v"),
                                   QStringLiteral("1"), kUser, false));
    EXPECT_FALSE(reg.SaveValue(base, QStringLiteral("b"), QStringLiteral("2"), kUser, true));
    EXPECT_FALSE(reg.SaveValue(base, QStringLiteral("a"), 3, kUser, true));

    // The list starts with a stale entry to show that EnumKey replaces it; the names come in the
    // order the keys were made, not sorted, and the count is returned.
    QStringList keys{QStringLiteral("stale")};
    EXPECT_EQ(reg.EnumKey(keys, base, kUser), 3);
    EXPECT_EQ(keys, (QStringList{"Zeta", "alpha", "Mid"}));
    QStringList values;
    EXPECT_EQ(reg.EnumValue(values, base, kUser), 2);
    EXPECT_EQ(values, (QStringList{"b", "a"}));
    // A key that does not exist gives 0 and leaves the list empty.
    EXPECT_EQ(reg.EnumKey(keys, QStringLiteral("Software\\None"), kUser), 0);
    EXPECT_TRUE(keys.isEmpty());

    // DeleteKey gives 0 for a missing key, 2 when the named subkey Mid is removed, and 1 when
    // asked for Mid again after it is gone.
    EXPECT_EQ(reg.DeleteKey(QStringLiteral("Software\\None"), QString(), kUser), 0);
    EXPECT_EQ(reg.DeleteKey(base, QStringLiteral("Mid"), kUser), 2);
    EXPECT_EQ(reg.DeleteKey(base, QStringLiteral("Mid"), kUser), 1);
    // A subkey with keys of its own stays, and so does its parent; nothing loops.
    EXPECT_FALSE(reg.CreateKey(base + QStringLiteral("\\Zeta\\Deep"), QStringLiteral("v"), QStringLiteral("1"),
                               kUser, false));
    // With no subkey named, only alpha, which has nothing below it, is removed; Zeta stays because
    // Deep is under it.
    EXPECT_EQ(reg.DeleteKey(base, QString(), kUser), 1);   // alpha only
    EXPECT_TRUE(Registry().keyExists(Root::CurrentUser, base + QStringLiteral("\\Zeta\\Deep")));
    // Removing Deep under Zeta empties the branch, so the next call on the base leaves nothing,
    // not even the base key.
    EXPECT_EQ(reg.DeleteKey(base + QStringLiteral("\\Zeta"), QString(), kUser), 2);
    EXPECT_EQ(reg.DeleteKey(base, QString(), kUser), 1);
    EXPECT_FALSE(Registry().keyExists(Root::CurrentUser, base));
}
