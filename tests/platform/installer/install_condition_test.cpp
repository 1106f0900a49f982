#include "platform/installer/install_condition.h"

#include <gtest/gtest.h>

namespace tarn::installer {
namespace {

TEST(InstallConditionTest, EvaluatesPropertiesComparisonsAndLogic)
{
    const QMap<QString, QString> props = {{QStringLiteral("Installed"), QStringLiteral("1")},
                                          {QStringLiteral("VersionNT"), QStringLiteral("601")},
                                          {QStringLiteral("MODE"), QStringLiteral("full")}};
    struct Case {
        const char* condition;
        std::optional<bool> expected;
    } cases[] = {
        {"", true},
        {"Installed", true},
        {"NOT Installed", false},
        {"REMOVE", false},
        {"VersionNT >= 500", true},
        {"VersionNT < 500", false},
        {"MODE = \"full\"", true},
        {"MODE <> \"full\" OR Installed", true},
        {"(MODE = \"lite\" OR NOT Installed) AND VersionNT", false},
        {"not installed", true}, // property names keep their case: "installed" is not set
        {"MODE ~= \"FULL\"", true},
        {"MODE = \"FULL\"", false},
        {"MODE ~<> \"Full\"", false},
        {"MODE ~", std::nullopt},
        {"MODE = \"unterminated", std::nullopt},
        {"(Installed", std::nullopt},
        {"Installed Installed", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(evaluateCondition(QString::fromLatin1(c.condition), props), c.expected) << c.condition;
}

} // namespace
} // namespace tarn::installer
