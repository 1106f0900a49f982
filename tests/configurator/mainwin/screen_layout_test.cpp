// Every screen inside the main window at its normal size, on the offscreen platform:
// each visible control of each page lies inside the window's client area, apart from
// its neighbours, with its caption whole. Frames that only some regulators or logons
// show are shown too, so the test sees the fullest form of each screen.
#include "configurator/mainwin/main_window.h"
#include "configurator/mainwin/program.h"
#include "configurator/mainwin/settings_screens.h"
#include "configurator/mainwin/window_geometry.h"
#include "configurator/metering/analysis_form.h"
#include "configurator/metering/metering_form.h"
#include "configurator/screens/screen_form.h"
#include "platform/ui/form_style.h"
#include "tests/configurator/mainwin/support/recording_parts.h"
#include "tests/support/layout_check.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using tarn::mainwin::Program;

class ScreenLayoutTest : public ::testing::TestWithParam<int> {
protected:
    ScreenLayoutTest()
    {
        qputenv("TARN_ROOT", root.path().toUtf8());
        program = std::make_unique<Program>(std::make_unique<mainwin_test::NoLoader>());
        program->window().SetEndProgram([] {});
        program->Start(false);
        QApplication::processEvents();
    }

    // The screen on view through its screen-bar button, as the user asks for it.
    QWidget& ShowScreen(int screen)
    {
        program->window().ScreenButton(screen)->click();
        QApplication::processEvents();
        QWidget* form = program->screens().Form(screen);
        EXPECT_TRUE(form && form->isVisible());
        return *form;
    }

    static std::string Report(const QStringList& problems)
    {
        return problems.join(QLatin1Char('\n')).toStdString();
    }

    QTemporaryDir root;
    std::unique_ptr<Program> program;
};

TEST_F(ScreenLayoutTest, TheWindowHasItsNormalSizeAndTheFormFont)
{
    const double dpi = program->window().LogicalDpi();
    EXPECT_EQ(program->window().size(), QSize(tarn::mainwin::TwipsToPixels(tarn::mainwin::NormalWidthTwips, dpi),
                                              tarn::mainwin::TwipsToPixels(tarn::mainwin::NormalHeightTwips, dpi)));
    for (int screen = 0; screen < tarn::mainwin::ScreenCount; ++screen) {
        const QWidget& form = ShowScreen(screen);
        EXPECT_EQ(form.font().pointSize(), tarn::ui::FormFont().pointSize()) << screen;
        EXPECT_EQ(form.font().styleHint(), QFont::SansSerif) << screen;
    }
}

TEST_P(ScreenLayoutTest, EveryControlLiesInsideTheClientAreaWholeAndApart)
{
    const int screen = GetParam();
    QWidget& form = ShowScreen(screen);
    const QWidget& area = *program->window().ClientArea();

    // The fullest form of each screen.
    if (auto* settings = qobject_cast<tarn::screens::ScreenForm*>(&form)) {
        for (int frame : {0, 5, 7, 8}) // the Hardware Shutdown choices of a master logon
            settings->SetFrameVisible(QStringLiteral("fraProtections"), frame, true);
        settings->SetFrameVisible(QStringLiteral("fraSettings"), 7, true); // voltage matching
        settings->SetFrameVisible(QStringLiteral("fraSystemConfig1"), 6, true); // bus PT ratio
        settings->SetBoxText(5, QStringLiteral("99999.99"));
    }
    if (auto* analysis = qobject_cast<tarn::metering::AnalysisForm*>(&form)) {
        for (int tab = 0; tab < tarn::metering::AnalysisTabCount; ++tab)
            analysis->SetTabAvailable(tab, true);
    }
    auto* metering = qobject_cast<tarn::metering::MeteringForm*>(&form);
    if (metering) {
        metering->ApplyVariantLayout(false);
        for (int label = 0; label < 15; ++label)
            metering->SetValueLabel(label, QStringLiteral("-88888.8"));
    }
    QApplication::processEvents();
    const QStringList problems = tarn::test::LayoutProblemsOnEveryPage(form, area);
    EXPECT_TRUE(problems.isEmpty()) << form.objectName().toStdString() << ":\n" << Report(problems);

    if (metering) { // the -A regulator's layout
        metering->ApplyVariantLayout(true);
        QApplication::processEvents();
        const QStringList variant = tarn::test::LayoutProblemsOnEveryPage(form, area);
        EXPECT_TRUE(variant.isEmpty()) << "variant A:\n" << Report(variant);
    }
}

INSTANTIATE_TEST_SUITE_P(Screens, ScreenLayoutTest, ::testing::Range(0, tarn::mainwin::ScreenCount),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return "ORVA0" + std::to_string(info.param);
                         });

} // namespace
