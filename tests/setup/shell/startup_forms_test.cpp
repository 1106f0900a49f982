// The start-up routine in this process, where a test can see its forms and answer its
// boxes.
#include "platform/archive/image_overlay.h"
#include "tests/support/scripted_answerer.h"
#include "setup/engine/script_error.h"
#include "setup/engine/script_reader.h"
#include "setup/shell/setup_program.h"
#include "setup/shell/startup_forms.h"
#include "tests/setup/shell/setup_fixture.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

using namespace tarn::setup;
using namespace tarn::setup::testing;

namespace {

// Every test puts these header lines in front of its script body, and f.build takes header and
// body as one text.
const QString kHeader = QStringLiteral("product-code: {6A1F0C2E-1111-4222-8333-944455556666}\n"
                                       "revision-code: {0B0B0B0B-1111-4222-8333-944455556666}\n"
                                       "title: Tarn Suite\n");

// Notes what the start-up forms show while the dialogs are preloaded.
class WatchingDialogs : public DialogManager {
public:
    // One snapshot per LoadDialog call, taken from the top-level widgets as they stand at that
    // moment. A progress or maximum of -1 means no TSetupInit form was found.
    struct Seen {
        QString key, file;
        bool splashVisible = false;
        bool initVisible = false;
        QString caption, text;
        int progress = -1, maximum = -1;
    };
    // Appended in call order, so index 0 is the first preloaded dialog.
    QList<Seen> seen;
    // The folder passed to InitDialogs, against which the first test checks the preloaded file
    // paths.
    QString initFolder;

    void InitDialogs(const QString& folder) override { initFolder = folder; }
    // Runs once per preloaded dialog and finds the splash and the preparation form by object name.
    // Whatever they show here is what stood on screen while that dialog loaded. Returns 0 as the
    // handle.
    qintptr LoadDialog(const QString& key, const QString& file) override
    {
        Seen s;
        s.key = key;
        s.file = file;
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (w->objectName() == "TSetupSplash")
                s.splashVisible = w->isVisible();
            if (w->objectName() == "TSetupInit") {
                s.initVisible = w->isVisible();
                s.caption = w->windowTitle();
                s.text = w->findChild<QLabel*>("Label1")->text();
                s.progress = w->findChild<QProgressBar*>("ProgressBar")->value();
                s.maximum = w->findChild<QProgressBar*>("ProgressBar")->maximum();
            }
        }
        seen.append(s);
        return 0;
    }
    // No dialog is ever displayed, and freeing does nothing, so a run ends with only the preload
    // snapshots recorded.
    bool ShowDialog(const QString&, QString*, bool, qintptr*) override { return false; }
    void FreeDialogs() override {}
};

QByteArray languageFile(const QString& caption, const QString& preparing)
{
    QByteArray bytes;
    for (int line = 1; line <= 115; ++line) {
        if (line == 23)
            bytes += caption.toUtf8();
        else if (line == 24)
            bytes += preparing.toUtf8();
        else
            bytes += MessageTable::englishDefault(line).toLatin1();
        // Every line ends in CRLF, the last one included.
        bytes += "\r\n";
    }
    return bytes;
}

// The archive library is named as libvaq.so inside the fixture's setup folder, which is where the
// language file built by the fixture lies. No dialog manager may be passed as nullptr.
SetupEnvironment environmentOf(const SetupFolder& f, const QStringList& arguments, DialogManager* dialogs)
{
    SetupEnvironment env;
    env.programFile = f.program();
    env.archiveLibraryFile = f.setupDir() + "/libvaq.so";
    env.arguments = arguments;
    env.dialogs = dialogs;
    return env;
}

// Three Display Dialog steps, the middle one marked @disabled. The first test expects only the
// enabled ones to be preloaded, with keys "2" and "4", which are their 0-based positions among the
// five steps before End.
const QString kTwoDialogs = QStringLiteral("> Set Variable\n| SKIP\n| 1\n"
                                           "> If\n| SKIP\n| 0\n| 2\n| FALSE\n"
                                           "> Display Dialog\n| Welcome\n"
                                           "> Display Dialog\n@disabled\n| Hidden\n"
                                           "> Display Dialog\n| Finish\n"
                                           "> End\n");

} // namespace

// A language file and a setup.bmp are both present, so both the splash and the preparation form
// must be up at every preload. The progress bar counts preloaded dialogs: 1 of 2 at the first and
// 2 of 2 at the second.
TEST(StartupForms, SplashAndPreparationShowWhileDialogsLoad)
{
    SetupFolder f;
    Built built;
    built.languageFile = languageFile("Assistent", "Der Assistent wird vorbereitet.");
    f.build(kHeader + kTwoDialogs, built);
    // The picture's size and colour are arbitrary; what matters is that a readable BMP named
    // setup.bmp lies beside the program.
    QImage picture(120, 80, QImage::Format_RGB32);
    picture.fill(Qt::darkBlue);
    ASSERT_TRUE(picture.save(f.setupDir() + "/setup.bmp", "BMP"));

    tarn::ui::ScriptedAnswerer answers; // no box may show
    WatchingDialogs dialogs;
    SetupProgram program(environmentOf(f, {}, &dialogs));
    EXPECT_EQ(program.run(), 0);
    ASSERT_EQ(dialogs.seen.size(), 2) << "a disabled Display Dialog is not preloaded";
    EXPECT_EQ(dialogs.seen.at(0).key, "2");
    EXPECT_EQ(dialogs.seen.at(1).key, "4");
    // The dialog path is built with a backslash separator, so the suffix is checked with one.
    EXPECT_TRUE(dialogs.seen.at(0).file.endsWith("\\Welcome.dfm")) << dialogs.seen.at(0).file.toStdString();
    EXPECT_TRUE(dialogs.seen.at(0).file.startsWith(dialogs.initFolder));
    for (const auto& s : dialogs.seen) {
        EXPECT_TRUE(s.splashVisible);
        EXPECT_TRUE(s.initVisible);
        EXPECT_EQ(s.caption, "Assistent") << "texts come from the language file behind the archive library";
        EXPECT_EQ(s.text, "Der Assistent wird vorbereitet.");
        EXPECT_EQ(s.maximum, 2);
    }
    // Progress is already advanced when LoadDialog is called, which is why the first snapshot sees
    // 1, not 0.
    EXPECT_EQ(dialogs.seen.at(0).progress, 1);
    EXPECT_EQ(dialogs.seen.at(1).progress, 2);
    // After run() returns, no SetupSplash or SetupInit may remain as a top-level widget, not even
    // a hidden one.
    for (QWidget* window : QApplication::topLevelWidgets())
        EXPECT_TRUE(!dynamic_cast<SetupSplash*>(window) && !dynamic_cast<SetupInit*>(window))
            << "the start-up forms are gone before the script runs";
}

// Four argument sets run the same script. /s and /update preload without the preparation form,
// while an empty list and the removal pair show it. No language file is built, so the English
// defaults give the caption and text, and no picture is built, so the splash never shows.
TEST(StartupForms, NoFormsInSilentOrUpdateRunsAndEnglishWithoutALanguageFile)
{
    for (const QStringList& arguments :
         {QStringList{"/s"}, QStringList{"/update"}, QStringList{}, QStringList{"REMOVE=TRUE", "MODIFY=FALSE"}}) {
        SetupFolder f;
        f.build(kHeader + kTwoDialogs);
        tarn::ui::ScriptedAnswerer answers;
        WatchingDialogs dialogs;
        SetupProgram program(environmentOf(f, arguments, &dialogs));
        EXPECT_EQ(program.run(), 0);
        ASSERT_EQ(dialogs.seen.size(), 2);
        const bool removal = arguments.contains("REMOVE=TRUE");
        // For example, {"/update"} gives false, while {"REMOVE=TRUE", "MODIFY=FALSE"} gives true
        // through removal.
        const bool forms = arguments.isEmpty() || removal;
        EXPECT_EQ(dialogs.seen.at(0).initVisible, forms) << arguments.join(' ').toStdString();
        EXPECT_FALSE(dialogs.seen.at(0).splashVisible) << "no picture, no splash";
        if (forms) {
            EXPECT_EQ(dialogs.seen.at(0).caption, "Kestrel Wizard");
            // A removal (the uninstall registration's arguments) is announced as one.
            EXPECT_EQ(dialogs.seen.at(0).text,
                      QStringLiteral("Kestrel is preparing the Kestrel Wizard which will %1 this application. Please wait.")
                          .arg(removal ? "remove" : "install"));
        }
    }
}

// Notes, for each box, whether a start-up form was still on screen behind it, and
// leaves the answer to the answerer it was put over.
class FormsBehindBoxes : public tarn::ui::BoxAnswerer {
public:
    // Installs itself and keeps the answerer it replaced, and the destructor reinstalls that one.
    // Copies are deleted because each copy would restore the same previous answerer a second time.
    FormsBehindBoxes() : previous_(tarn::ui::installAnswerer(this)) {}
    ~FormsBehindBoxes() override { tarn::ui::installAnswerer(previous_); }
    FormsBehindBoxes(const FormsBehindBoxes&) = delete;
    FormsBehindBoxes& operator=(const FormsBehindBoxes&) = delete;

    QStringList seen; // the texts of the start-up forms visible behind a box

    // For every visible start-up form it records SetupInit's label text, or SetupSplash's object
    // name. It then hands the box on unchanged, so the ScriptedAnswerer beneath still checks and
    // answers it.
    tarn::ui::Answer answerMessage(const QString& text, const QString& title, tarn::ui::Icon icon,
                                   tarn::ui::Buttons buttons, tarn::ui::Answer defaultAnswer) override
    {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible() && (dynamic_cast<SetupSplash*>(w) || dynamic_cast<SetupInit*>(w)))
                seen << (dynamic_cast<SetupInit*>(w) ? static_cast<SetupInit*>(w)->label()->text() : w->objectName());
        return previous_->answerMessage(text, title, icon, buttons, defaultAnswer);
    }

private:
    tarn::ui::BoxAnswerer* previous_;
};

// Each failure runs twice: silently with /s, and as a removal with a box expected. The exit code
// must be the same both times, and no start-up form may be visible behind any box.
TEST(StartupForms, StartupFailuresShowTheirMessagesUnlessSilent)
{
    struct Case {
        const char* name;
        Built built;
        bool bare;
        int code;
        QString text;
    };
    Built ok;
    Built noResources;
    noResources.resources = false;
    Built broken;
    broken.brokenResources = true;
    Built noDatabase;
    noDatabase.database = false;
    // Only "no script" sets bare, which replaces the built program with the plain stub so that
    // nothing is stored behind it.
    const Case cases[] = {
        {"no script", ok, true, 13, "For internal use only"},
        {"no resources", noResources, false, 14, "Setup resource not found"},
        {"broken resources", broken, false, 15,
         "Setup resource decompression failure: the archive is damaged or no archive this program reads (The archive "
         "cannot be opened: unsupported archive or incorrect password)"},
        {"no database", noDatabase, false, 16, "Setup database not found"},
    };
    for (const Case& c : cases) {
        for (bool silent : {false, true}) {
            SetupFolder f;
            f.build(kHeader + "> Set Variable\n| A\n| 1\n", c.built);
            if (c.bare) {
                // QFile::copy does not overwrite an existing file, so the built program is removed
                // first.
                QFile::remove(f.program());
                QFile::copy(QStringLiteral(VAQSTUB_FILE), f.program());
            }
            tarn::ui::ScriptedAnswerer answers;
            // The silent run sets no expectation, so any box it raised would fail the test.
            if (!silent)
                answers.expect(c.text, "Kestrel Wizard");
            FormsBehindBoxes behind;
            // Started as a removal: no box of a failure may stand over a form that says
            // one is under way.
            SetupProgram program(environmentOf(
                f, silent ? QStringList{"/s"} : QStringList{"REMOVE=TRUE", "MODIFY=FALSE"}, nullptr));
            EXPECT_EQ(program.run(), c.code) << c.name;
            EXPECT_TRUE(behind.seen.isEmpty()) << c.name << ": " << behind.seen.join(u'|').toStdString();
        }
    }
}

// Cutting 20 bytes off the program breaks the script stored behind the image. The run must show
// the parser's own message after "Runtime error in install: ", return 11, and leave no support
// folder.
TEST(StartupForms, ABrokenScriptEndsWithARuntimeErrorAndCleansUp)
{
    SetupFolder f;
    f.build(kHeader + "> Set Variable\n| A\n| 1\n");
    // Cut the stored script short behind the image.
    QByteArray program = ReadAll(f.program());
    program.chop(20);
    WriteAll(f.program(), program);
    QString reason;
    try {
        // Parses the damaged overlay directly to learn the exact ScriptError text the run will
        // report.
        ParseInstallScript(*tarn::archive::readOverlay(f.program()));
    } catch (const ScriptError& e) {
        reason = e.message();
    }
    // Makes sure the cut really broke the script; otherwise the expected box text would be just
    // the prefix.
    ASSERT_FALSE(reason.isEmpty());
    tarn::ui::ScriptedAnswerer answers;
    answers.expect("Runtime error in install: " + reason, "Kestrel Wizard");
    SetupProgram run(environmentOf(f, {}, nullptr));
    EXPECT_EQ(run.run(), 11);
    EXPECT_TRUE(f.supportFolders().isEmpty());
}

// Of the resource names, only translations.English and translations.Deutsch end up offered, in
// sorted order. Map, Original, the shared.-prefixed file and the .mtx file are not listed as
// languages.
TEST(StartupForms, TheLanguageChoiceOffersTheScriptsTranslations)
{
    SetupFolder f;
    Built built;
    built.resourceFiles = {{"Tarn Suite.mtx", "key\r\n"},        {"translations.English", "x\r\n"},
                           {"translations.Deutsch", "x\r\n"},     {"translations.Map", "x\r\n"},
                           {"translations.Original", "x\r\n"},    {"shared.translations.Deutsch", "x\r\n"}};
    f.build(kHeader + "language-choice: TRUE\ndefault-language: English\n> Set Variable\n| A\n| 1\n", built);

    tarn::ui::ScriptedAnswerer answers;
    QString caption, prompt, ok, cancel;
    QStringList offered;
    // Queued before run(), so it fires inside the program's event loop. It retries every 10 ms
    // until TSetLanguage is the active modal widget, then records the texts, picks Deutsch and
    // presses OK.
    QTimer::singleShot(0, [&] {
        // Held in a std::function so that it can hand itself to QTimer::singleShot for the next
        // attempt.
        std::function<void()> answer = [&] {
            QWidget* dialog = QApplication::activeModalWidget();
            if (!dialog || dialog->objectName() != "TSetLanguage") {
                QTimer::singleShot(10, answer);
                return;
            }
            caption = dialog->windowTitle();
            prompt = dialog->findChild<QLabel*>("Label1")->text();
            ok = dialog->findChild<QPushButton*>("BitBtn1")->text();
            cancel = dialog->findChild<QPushButton*>("BitBtn2")->text();
            auto* combo = dialog->findChild<QComboBox*>("LangCombo");
            for (int i = 0; i < combo->count(); ++i)
                offered << combo->itemText(i);
            combo->setCurrentText("Deutsch");
            dialog->findChild<QPushButton*>("BitBtn1")->click();
        };
        answer();
    });
    SetupProgram program(environmentOf(f, {}, nullptr));
    EXPECT_EQ(program.run(), 0);
    EXPECT_EQ(caption, "Select Setup Language");
    EXPECT_EQ(prompt, "Please select the language to use during the installation:");
    EXPECT_EQ(ok, "&OK");
    EXPECT_EQ(cancel, "&Cancel");
    EXPECT_EQ(offered, (QStringList{"Deutsch", "English"}));
    // The choice made in the dialog ends up as the LANGUAGE script variable.
    EXPECT_EQ(program.context().ScriptVariables.GetExpandedVariable("LANGUAGE"), "Deutsch");
}
