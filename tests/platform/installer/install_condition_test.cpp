#include "platform/installer/install_condition.h"

#include <gtest/gtest.h>

namespace tarn::installer {
namespace {

struct Case {
    const char* condition;
    std::optional<bool> expected;
};

const QMap<QString, QString> Props = {{QStringLiteral("Installed"), QStringLiteral("1")},
                                      {QStringLiteral("VersionNT"), QStringLiteral("601")},
                                      {QStringLiteral("MODE"), QStringLiteral("full")},
                                      {QStringLiteral("ZERO"), QStringLiteral("0")},
                                      {QStringLiteral("WORD"), QStringLiteral("word")},
                                      {QStringLiteral("NUM"), QStringLiteral("10")},
                                      {QStringLiteral("FLAGS"), QStringLiteral("131077")}, // 0x00020005
                                      {QStringLiteral("PATH"), QStringLiteral("C:\\Program Files\\Demo\\")}};

void expectAll(std::initializer_list<Case> cases, const InstallStates* states = nullptr)
{
    for (const Case& c : cases)
        EXPECT_EQ(evaluateCondition(QString::fromLatin1(c.condition), Props, states), c.expected) << c.condition;
}

TEST(InstallConditionTest, ValuesAloneAreTrueWhenSet)
{
    expectAll({
        {"", true},
        {"Installed", true},
        {"NOT Installed", false},
        {"REMOVE", false},
        {"not installed", true}, // property names keep their case: "installed" is not set
        {"ZERO", true},          // a set property is true, whatever it holds
        {"NOT ZERO", false},
        {"0", false},
        {"1", true},
        {"\"\"", false},
        {"\"0\"", true},
    });
}

TEST(InstallConditionTest, ComparesIntegersAndTextsByTheirKinds)
{
    expectAll({
        {"VersionNT >= 500", true},
        {"VersionNT < 500", false},
        {"NUM > 9", true}, // integers: 10 > 9
        {"NUM < \"9\"", true}, // a quoted text compares as text: "10" < "9"
        {"NUM = \"10\"", true},
        {"10 = \"10\"", false}, // an integer and a text
        {"MODE = \"full\"", true},
        {"MODE = \"FULL\"", false},
        {"MODE ~= \"FULL\"", true},
        {"MODE ~<> \"Full\"", false},
        {"MODE < \"g\"", true},
        // An integer against something that is no integer: false, except <>.
        {"WORD > 5", false},
        {"WORD < 5", false},
        {"WORD = 5", false},
        {"WORD <> 5", true},
        {"UNSET < 1", false},
        {"UNSET <> 1", true},
        {"UNSET = \"\"", true},
        {"-3 < 2", true},
    });
}

TEST(InstallConditionTest, SubstringOperatorsOnTextsAndBitwiseOnIntegers)
{
    expectAll({
        {"PATH >< \"Demo\"", true},
        {"PATH >< \"demo\"", false},
        {"PATH ~>< \"demo\"", true},
        {"PATH << \"C:\\\"", true},
        {"PATH << \"D:\\\"", false},
        {"PATH >> \"Demo\\\"", true},
        {"PATH ~>> \"DEMO\\\"", true},
        {"PATH >> \"Demo\"", false},
        {"FLAGS >< 4", true}, // 0x20005 AND 4
        {"FLAGS >< 8", false},
        {"FLAGS << 2", true}, // high 16 bits
        {"FLAGS >> 5", true}, // low 16 bits
        {"FLAGS >> 2", false},
        {"WORD >< 1", false}, // a text and an integer
    });
}

TEST(InstallConditionTest, LogicalOperatorsBindInTheirOrder)
{
    expectAll({
        {"MODE <> \"full\" OR Installed", true},
        {"(MODE = \"lite\" OR NOT Installed) AND VersionNT", false},
        {"Installed XOR ZERO", false},
        {"Installed XOR REMOVE", true},
        {"REMOVE EQV UNSET", true},
        {"Installed EQV REMOVE", false},
        {"REMOVE IMP UNSET", true},
        {"Installed IMP REMOVE", false},
        {"Installed IMP Installed", true},
        // IMP binds loosest: (REMOVE IMP REMOVE) is true, AND over it would not be.
        {"REMOVE AND REMOVE IMP REMOVE", true},
        // XOR is looser than OR: Installed XOR (Installed OR REMOVE).
        {"Installed XOR Installed OR REMOVE", false},
        // EQV is looser than XOR: (Installed XOR Installed) EQV REMOVE.
        {"Installed XOR Installed EQV REMOVE", true},
        {"NOT REMOVE AND Installed", true},
        {"ORDER", false}, // a property whose name starts like an operator
    });
}

TEST(InstallConditionTest, ReadsFeatureComponentAndEnvironmentStates)
{
    qputenv("TARN_CONDITION_PROBE", "on");
    InstallStates states;
    states.featureAction.insert(QStringLiteral("Main"), installstate::Local);
    states.featureAction.insert(QStringLiteral("Docs"), installstate::Absent);
    states.featureInstalled.insert(QStringLiteral("Docs"), installstate::Local);
    states.componentAction.insert(QStringLiteral("MainComp"), installstate::Local);
    states.componentInstalled.insert(QStringLiteral("MainComp"), installstate::Absent);
    expectAll(
        {
            {"&Main = 3", true},
            {"&Docs = 2 AND !Docs = 3", true}, // being removed
            {"!Main = 3", false},
            {"&Other = -1", true}, // no action
            {"$MainComp = 3 AND ?MainComp = 2", true},
            {"$MainComp > 2", true},
            {"%TARN_CONDITION_PROBE = \"on\"", true},
            {"%tarn_condition_probe ~= \"ON\"", true},
            {"%TARN_CONDITION_UNSET", false},
        },
        &states);
    // Without the run's states each is unknown.
    EXPECT_EQ(evaluateCondition(QStringLiteral("&Main = -1"), Props), true);
    qunsetenv("TARN_CONDITION_PROBE");
}

TEST(InstallConditionTest, RefusesWhatItCannotRead)
{
    for (const char* condition : {"MODE ~", "MODE = \"unterminated", "(Installed", "Installed Installed", "&Main = (2",
                                  "VersionNT >= 6.1", "5x", "&", "%", "Installed AND", "NOT", "MODE == 1",
                                  "Installed XOR"}) {
        EXPECT_EQ(evaluateCondition(QString::fromLatin1(condition), Props), std::nullopt) << condition;
        EXPECT_FALSE(conditionIsReadable(QString::fromLatin1(condition))) << condition;
    }
    EXPECT_TRUE(conditionIsReadable(QStringLiteral("&Main=2 OR %PATH >< \"bin\" IMP ?C EQV $C")));
}

} // namespace
} // namespace tarn::installer
