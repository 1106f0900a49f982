// A packed setup with a whole wizard (welcome, licence, folder, features, progress,
// finish), its dialogs written as text forms and turned into binary design files: run
// interactively, driven by key presses, with a picture of every dialog in the build
// folder; and the same setup run silently, in this process and as the real program,
// reaching the same variables.
#include "setup/dialogs/property_adapters.h"
#include "setup/dialogs/wizard_dialog_manager.h"
#include "setup/dialogs/wizard_session.h"
#include "setup/shell/setup_program.h"
#include "tests/setup/dialogs/wizard_keyboard.h"
#include "tests/setup/shell/setup_fixture.h"
#include "tools/formwriter/form_writer.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <deque>
#include <functional>

using namespace tarn::setup;
using namespace tarn::setup::testing;
using tarn::setup::dialogs::GetControlProperty;
using tarn::setup::dialogs::PoolTemplate;

namespace {

const QString kFixtures = QStringLiteral(WIZARD_SETUP_DIR);
const QStringList kDialogs{"Welcome", "Licence", "Folder", "Features", "Progress", "Finish"};

QString fixture(const QString& name)
{
    return QString::fromUtf8(ReadAll(kFixtures + u'/' + name));
}

// The setup folder: the script behind vaqstub, the dialogs in binary form, their rule
// files and the licence text in the resource archive.
void buildSetup(SetupFolder& f)
{
    Built built;
    built.resourceFiles.clear();
    for (const QString& name : kDialogs) {
        QString error;
        const QByteArray binary = tarn::formwriter::ConvertTextForm(ReadAll(kFixtures + u'/' + name + ".dfm.txt"), &error);
        ASSERT_FALSE(binary.isEmpty()) << name.toStdString() << ": " << error.toStdString();
        built.resourceFiles.insert(name + ".dfm", binary);
    }
    built.resourceFiles.insert("Licence.dfm.vaqf", ReadAll(kFixtures + "/Licence.dfm.vaqf"));
    built.resourceFiles.insert("license.txt", ReadAll(kFixtures + "/license.txt"));
    f.build(fixture("setup.txt"), built);
}

QStringList variables(EngineContext& ctx)
{
    QStringList out;
    for (const char* name : {"RESULT", "ACCEPT", "TARGETDIR", "DOCS", "PROGRESSRESULT", "SUMMARY"})
        out << QString::fromLatin1(name) + u'=' + ctx.ScriptVariables.GetExpandedVariable(QString::fromLatin1(name));
    return out;
}

const QStringList kExpected{"RESULT=NEXT",     "ACCEPT=TRUE", "TARGETDIR=C:\\Tarn\\Regulator", "DOCS=TRUE",
                            "PROGRESSRESULT=NOTMODAL", "SUMMARY=NEXT|TRUE|C:\\Tarn\\Regulator|TRUE|NOTMODAL"};

} // namespace

TEST(WizardSetup, ARunAtTheKeyboardAndASilentRunReachTheSameVariables)
{
    SetupFolder f;
    buildSetup(f);

    // Interactively, at the keyboard.
    {
        dialogs::WizardDialogManager manager;
        SetupEnvironment env;
        env.programFile = f.program();
        env.archiveLibraryFile = f.setupDir() + "/libvaq.so";
        env.arguments = QStringList{"/update"};
        env.dialogs = &manager;
        SetupProgram program(env);
        DialogCamera camera(QStringLiteral(WIZARD_SHOT_DIR "/wizard-"));
        qApp->installEventFilter(&camera);
        KeyboardUser user(manager);
        user.then("Welcome", [](QWidget* w) { Press(w, Qt::Key_Space); });
        user.then("Licence", [&](QWidget* w) {
            PoolTemplate* form = manager.session()->current();
            auto* next = static_cast<QAbstractButton*>(form->findControl("btnNext")->widget());
            EXPECT_FALSE(next->isEnabled());
            EXPECT_TRUE(GetControlProperty(*form->findControl("memLicence"), "Text")->startsWith("TARNQ750 SUITE LICENCE"));
            Press(w, Qt::Key_Space); // accept
            EXPECT_TRUE(next->isEnabled());
            Press(w, Qt::Key_Tab);
            EXPECT_EQ(Focused(w), next);
            Press(w, Qt::Key_Space);
        });
        user.then("Folder", [](QWidget* w) {
            auto* edit = qobject_cast<QLineEdit*>(w);
            EXPECT_EQ(edit->text(), "C:\\Program Files\\Tarn");
            Press(w, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(Focused(w), "C:\\Tarn\\Regulator");
            Press(w, Qt::Key_Tab);
            Press(w, Qt::Key_Space);
        });
        user.then("Features", [](QWidget* w) {
            Press(w, Qt::Key_Down);
            Press(w, Qt::Key_Down);  // down to Documentation
            EXPECT_EQ(qobject_cast<QListWidget*>(w)->currentItem()->text(), "Documentation");
            Press(w, Qt::Key_Space); // checked
            Press(w, Qt::Key_Tab);
            Press(w, Qt::Key_Space);
        });
        user.then("Finish", [](QWidget* w) { Press(w, Qt::Key_Space); });
        EXPECT_EQ(program.run(), 42) << program.context().lastScriptError.toStdString();
        qApp->removeEventFilter(&camera);
        EXPECT_EQ(user.left(), 0);
        EXPECT_EQ(camera.taken, kDialogs);
        EXPECT_EQ(variables(program.context()), kExpected);
    }

    // Silently in this process: the answers come from the command line.
    {
        dialogs::WizardDialogManager manager;
        SetupEnvironment env;
        env.programFile = f.program();
        env.archiveLibraryFile = f.setupDir() + "/libvaq.so";
        env.arguments = QStringList{"/s", "ACCEPT=TRUE", "TARGETDIR=C:\\Tarn\\Regulator", "WANTDOCS=TRUE"};
        env.dialogs = &manager;
        SetupProgram program(env);
        EXPECT_EQ(program.run(), 42) << program.context().lastScriptError.toStdString();
        EXPECT_EQ(variables(program.context()), kExpected);
    }

    // And the program itself, silently: it ends with 42 only when the script found the
    // same variables.
    EXPECT_EQ(f.run({"/s", "ACCEPT=TRUE", "TARGETDIR=C:\\Tarn\\Regulator", "WANTDOCS=TRUE"}), 42) << f.output().toStdString();
    EXPECT_EQ(f.run({"/s", "TARGETDIR=C:\\Tarn\\Regulator", "WANTDOCS=TRUE"}), 0) << f.output().toStdString();
}
