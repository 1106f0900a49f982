#include "setup/engine/variable_index.h"

#include <gtest/gtest.h>

#include <QString>

#include <vector>

using tarn::setup::VariableIndex;

TEST(VariableIndex, FindsEveryNameOfALargeStoreAndNoOther)
{
    // Enough names that the table grows many times and some share a slot's run or,
    // now and then, a whole hash.
    constexpr int kCount = 100000;
    VariableIndex index;
    for (int i = 0; i < kCount; ++i)
        index.Add(QStringLiteral("NAME%1").arg(i));
    index.Add(QStringLiteral("\u00C4RGER STRA\u00DFE"));
    ASSERT_EQ(index.Count(), kCount + 1);
    EXPECT_EQ(index.LongestName(), 12);

    std::vector<QString> texts;
    std::vector<int> expected;
    const auto expect = [&](const QString& text, int variable) {
        texts.push_back(text);
        expected.push_back(variable);
    };
    for (int i = 0; i < kCount; ++i) {
        expect(QStringLiteral("name%1").arg(i), i);
        expect(QStringLiteral("Name%1x").arg(i), -1);
    }
    expect(QStringLiteral("\u00E4rger Stra\u00DFe"), kCount); // "ß" has no capital of its own
    expect(QStringLiteral("NAME"), -1);
    expect(QString(), -1);
    expect(QStringLiteral("NAME1234567890"), -1); // longer than any name

    std::vector<QStringView> views(texts.begin(), texts.end());
    std::vector<int> found(views.size());
    index.FindAllIgnoringCase(views, found);
    int wrong = 0;
    for (size_t i = 0; i < texts.size(); ++i) {
        const int one = index.FindIgnoringCase(texts[i]);
        if (found[i] != expected[i] || one != expected[i]) {
            if (++wrong <= 5)
                ADD_FAILURE() << texts[i].toStdString() << ": together " << found[i] << ", alone " << one
                              << ", expected " << expected[i];
        }
    }
    EXPECT_EQ(wrong, 0);
    // Keys are found as they are stored, upper-case, and only so.
    EXPECT_EQ(index.Find(QStringLiteral("NAME77")), 77);
    EXPECT_EQ(index.Find(QStringLiteral("name77")), -1);

    index.Clear();
    EXPECT_EQ(index.Count(), 0);
    EXPECT_EQ(index.FindIgnoringCase(QStringLiteral("name77")), -1);
    index.Add(QStringLiteral("B"));
    EXPECT_EQ(index.FindIgnoringCase(QStringLiteral("b")), 0);
    EXPECT_EQ(index.LongestName(), 1);
    // A store read back from text may hold an empty name: it is a key as any other,
    // though never a reference.
    EXPECT_EQ(index.Find(QString()), -1);
    index.Add(QString());
    EXPECT_EQ(index.Find(QString()), 1);
    EXPECT_EQ(index.FindIgnoringCase(QString()), -1);
}
