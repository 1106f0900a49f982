// Every screen inside the main window at its normal size, on the offscreen platform:
// each visible control of each page lies inside the window's client area, apart from
// its neighbours, with its caption whole. Frames that only some regulators or logons
// show are shown too, so the test sees the fullest form of each screen.
#include "configurator/link/files/upgrade_dialogs.h"
#include "configurator/link/wait_box.h"
#include "configurator/mainwin/main_window.h"
#include "configurator/mainwin/program.h"
#include "configurator/mainwin/program_operations.h"
#include "configurator/mainwin/settings_screens.h"
#include "configurator/mainwin/window_geometry.h"
#include "configurator/metering/analysis_form.h"
#include "configurator/metering/metering_form.h"
#include "configurator/screens/screen_form.h"
#include "platform/ui/form_style.h"
#include "tests/support/scripted_answerer.h"
#include "tests/configurator/mainwin/support/dialog_driver.h"
#include "tests/configurator/mainwin/support/recording_parts.h"
#include "tests/support/layout_check.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <vector>

namespace {

using tarn::mainwin::Program;

// Fixture shared by the plain tests and by the per-screen parameterised test, whose parameter is a
// screen index. Each test builds its own Program under its own temporary root.
class ScreenLayoutTest : public ::testing::TestWithParam<int> {
protected:
    ScreenLayoutTest()
    {
        // TARN_ROOT is set to the temporary folder before the Program exists, so anything the
        // program reads or writes under its root stays inside that folder.
        qputenv("TARN_ROOT", root.path().toUtf8());
        program = std::make_unique<Program>(std::make_unique<mainwin_test::NoLoader>());
        // An end-of-program action that does nothing, so whatever the program does to end itself
        // does not reach the test run.
        program->window().SetEndProgram([] {});
        program->Start(false);
        // Lets the events queued by start-up run before any test looks at the window.
        QApplication::processEvents();
    }

    // The screen on view through its screen-bar button, as the user asks for it.
    QWidget& ShowScreen(int screen)
    {
        // Switching by clicking the screen-bar button takes the same path a user's press does.
        // processEvents then lets the switch and its layout finish before visibility is checked.
        program->window().ScreenButton(screen)->click();
        QApplication::processEvents();
        QWidget* form = program->screens().Form(screen);
        // EXPECT rather than ASSERT, because gtest's fatal assertions only work in functions
        // returning void.
        EXPECT_TRUE(form && form->isVisible());
        return *form;
    }

    static std::string Report(const QStringList& problems)
    {
        // One problem per line, for the failure message.
        return problems.join(QLatin1Char('\n')).toStdString();
    }

    // Declared before program, so the folder outlives the Program that uses it: members are
    // destroyed in reverse order.
    QTemporaryDir root;
    std::unique_ptr<Program> program;
};

TEST_F(ScreenLayoutTest, TheWindowHasItsNormalSizeAndTheFormFont)
{
    const double dpi = program->window().LogicalDpi();
    // The expected size is the normal size in twips, converted to pixels at the window's own
    // logical DPI.
    EXPECT_EQ(program->window().size(), QSize(tarn::mainwin::TwipsToPixels(tarn::mainwin::NormalWidthTwips, dpi),
                                              tarn::mainwin::TwipsToPixels(tarn::mainwin::NormalHeightTwips, dpi)));
    // Each screen in turn, shown through its button, must use the form font's point size and a
    // sans-serif style hint; the screen index tags any failure.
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
        // Frames that only some logons or regulators show are turned on, so their controls are
        // measured too.
        for (int frame : {0, 5, 7, 8}) // the Hardware Shutdown choices of a master logon
            settings->SetFrameVisible(QStringLiteral("fraProtections"), frame, true);
        settings->SetFrameVisible(QStringLiteral("fraSettings"), 7, true); // voltage matching
        settings->SetFrameVisible(QStringLiteral("fraSystemConfig1"), 6, true); // bus PT ratio
        // A long numeric text in box 5 checks that the box's widest value is not cut off.
        settings->SetBoxText(5, QStringLiteral("99999.99"));
    }
    if (auto* analysis = qobject_cast<tarn::metering::AnalysisForm*>(&form)) {
        // Every analysis tab is made available, so every tab page is checked.
        for (int tab = 0; tab < tarn::metering::AnalysisTabCount; ++tab)
            analysis->SetTabAvailable(tab, true);
    }
    auto* metering = qobject_cast<tarn::metering::MeteringForm*>(&form);
    if (metering) {
        // The standard layout is checked first; the variant layout gets its own pass below on the
        // same form.
        metering->ApplyVariantLayout(false);
        for (int label = 0; label < 15; ++label)
            metering->SetValueLabel(label, QStringLiteral("-88888.8"));
    }
    // Lets the frame, tab and text changes re-lay out before anything is measured.
    QApplication::processEvents();
    // Each page of the form is checked against the client area; an empty list means it passed.
    const QStringList problems = tarn::test::LayoutProblemsOnEveryPage(form, area);
    EXPECT_TRUE(problems.isEmpty()) << form.objectName().toStdString() << ":\n" << Report(problems);

    if (metering) { // the -A regulator's layout
        metering->ApplyVariantLayout(true);
        QApplication::processEvents();
        const QStringList variant = tarn::test::LayoutProblemsOnEveryPage(form, area);
        EXPECT_TRUE(variant.isEmpty()) << "variant A:\n" << Report(variant);
    }
}

// Each dialog as the program opens it, checked while it is up and then closed.
struct DialogCase {
    // Serves both as the class name the driver watches for and as the key into found.
    const char* className;
    std::function<void(Program&)> open;
};

TEST_F(ScreenLayoutTest, EveryDialogShowsItsControlsWholeAndApart)
{
    tarn::ui::ScriptedAnswerer boxes;
    const std::vector<DialogCase> dialogs{
        {"tarn::link::PasswordDialog", [](Program& p) { p.operations().ShowPassword(); }},
        {"tarn::link::CommunicationsDialog", [](Program& p) { p.operations().ShowCommunications(); }},
        {"tarn::link::PortSettingsDialog", [](Program& p) { p.operations().ShowPortSettings(); }},
        {"tarn::link::ChangePasswordDialog", [](Program& p) { p.operations().ShowChangePassword(); }},
        {"tarn::link::NewVersionFoundDialog", [](Program& p) { p.operations().ShowNewVersionFound("1.06.02"); }},
        {"tarn::link::SettingsErrorWindow",
         [](Program& p) {
             tarn::link::UpgradeDialogWindows(p.operations().connectionContext(), &p.window()).ShowSettingsError();
         }},
        {"tarn::screens::pid::PidForm", [](Program& p) { p.screens().ShowPidWindow(&p.window()); }},
        {"tarn::screens::printout::UserPrintBox", [](Program& p) { p.operations().ShowPrintDialogs(); }},
        {"tarn::screens::printout::PrintDialog", [](Program& p) { p.operations().ShowPrintDialogs(); }},
        {"tarn::mainwin::AboutBox", [](Program& p) { p.operations().ShowAbout(); }},
    };
    mainwin_test::DialogDriver driver;
    std::map<std::string, QStringList> found;
    for (const DialogCase& d : dialogs) {
        // Every dialog that comes up is checked and closed (the print-out shows its user
        // box first, then its print dialog).
        driver.onShow(d.className, [&found, name = std::string(d.className)](QDialog& dialog) {
            // The dialog is checked against itself as the area. A later showing of the same class
            // replaces the earlier result.
            found[name] = tarn::test::LayoutProblemsOnEveryPage(dialog, dialog);
            // Rejecting the dialog closes it, so the open call can return.
            dialog.done(QDialog::Rejected);
        });
    }
    for (const DialogCase& d : dialogs) {
        d.open(*program);
        QApplication::processEvents();
        // The test stops at the first dialog that never came up. The print-out's two entries each
        // open both of its dialogs.
        ASSERT_GE(driver.shown(d.className), 1) << d.className;
    }
    for (const DialogCase& d : dialogs)
        EXPECT_TRUE(found[d.className].isEmpty()) << d.className << ":\n" << Report(found[d.className]);
}

TEST_F(ScreenLayoutTest, TheWaitBoxShowsEachCaptionWhole)
{
    tarn::link::WaitBox& box = program->waitBox();
    // Captions of different lengths, including the longest the check uses.
    const QStringList captions{"Reading from TarnQ750", "Sending a file into the TarnQ750", "Reading & Checking Settings",
                               "All data has been transferred.", "Terminate Metering", "Quit TarnQ750"};
    for (const QString& caption : captions) {
        box.SetCaption(caption);
        box.Show();
        QApplication::processEvents();
        // The box must be at least as wide as its title bar needs for the caption, so the title is
        // never cut.
        EXPECT_GE(box.width(), tarn::ui::TitleBarWidth(box, caption)) << caption.toStdString();
        EXPECT_TRUE(tarn::test::LayoutProblems(box, box).isEmpty()) << Report(tarn::test::LayoutProblems(box, box));
    }
    box.Hide();
}

// Range's end is exclusive, so the indexes run from 0 to ScreenCount - 1.
INSTANTIATE_TEST_SUITE_P(Screens, ScreenLayoutTest, ::testing::Range(0, tarn::mainwin::ScreenCount),
                         [](const ::testing::TestParamInfo<int>& info) {
                             // Test names carry the screen index; for example, screen 3 gives
                             // "ORVA03".
                             return "ORVA0" + std::to_string(info.param);
                         });

} // namespace
