// The suite's own setup as the build made it (build/dist): installed silently into a
// fresh machine root, the installed TarnQ750 logs on to the simulated regulator with the
// shipped password and reads all settings; installed at the keyboard with a picture of
// every wizard dialog, after which its last command starts TarnQ750; and each time
// removed through its own uninstall registration, leaving no file of the suite behind.
#include "configurator/link/connection/password_file.h"
#include "configurator/link/files/settings_file_format.h"
#include "configurator/link/settings_model.h"
#include "configurator/mainwin/build_info.h"
#include "platform/installer/installer.h"
#include "platform/paths/paths.h"
#include "platform/registry/registry.h"
#include "setup/dialogs/page_fit.h"
#include "setup/dialogs/wizard_dialog_manager.h"
#include "setup/forms/form_reader.h"
#include "platform/process/windows_command_line.h"
#include "setup/shell/exit_codes.h"
#include "setup/shell/setup_program.h"
#include "tests/setup/dialogs/wizard_keyboard.h"
#include "tests/setup/suite/suite_machine.h"
#include "tests/support/layout_check.h"
#include "tests/support/local_user.h"
#include "tests/support/patient_replies.h"
#include "tests/support/regsim_process.h"
#include "tests/support/scripted_answerer.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMargins>
#include <QPointer>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardPaths>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

#include <iostream>
#include <optional>

#include <sys/stat.h>
#include <unistd.h>

using namespace tarn::setup;
using namespace tarn::setup::testing;
using tarn::registry::Root;

namespace {

const QString kPassword = QStringLiteral(TARN_INSTALLED_PASSWORD);
const QString kProbe = QStringLiteral(TARN_PROBE_LIBRARY);
// The first class of CELTA10's controls.
const QString kControlClass = QStringLiteral("CLSID\\{253BA974-9CFC-4B9F-8399-6B74111850F5}\\InprocServer32");

QByteArray contents(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

QString native(const QString& windowsPath)
{
    return tarn::paths::toNative(windowsPath);
}

// The report of the probe: name -> value (a name seen twice keeps its last value).
QMap<QString, QString> readReport(const QString& path)
{
    QMap<QString, QString> report;
    for (const QByteArray& line : contents(path).split('\n'))
        if (const qsizetype eq = line.indexOf('='); eq > 0)
            report.insert(QString::fromUtf8(line.left(eq)), QString::fromUtf8(line.mid(eq + 1)));
    return report;
}

// The suite's entries in the desktop's applications folders (the test's own, see
// test_main.cpp): file name -> text.
QMap<QString, QByteArray> desktopEntries()
{
    QMap<QString, QByteArray> entries;
    const QString system = qEnvironmentVariable("XDG_DATA_DIRS").section(u':', 0, 0);
    for (const QString& data : {qEnvironmentVariable("XDG_DATA_HOME"), system}) {
        const QDir folder(data + QStringLiteral("/applications"));
        for (const QString& name : folder.entryList({QStringLiteral("tarnq750-suite-*")}, QDir::Files))
            entries.insert(name, contents(folder.filePath(name)));
    }
    return entries;
}

// The suite's pictures in the desktop's icon theme beside those entries: file -> size.
QMap<QString, int> themePictures()
{
    QMap<QString, int> pictures;
    const QString system = qEnvironmentVariable("XDG_DATA_DIRS").section(u':', 0, 0);
    for (const QString& data : {qEnvironmentVariable("XDG_DATA_HOME"), system}) {
        QDirIterator it(data + QStringLiteral("/icons/hicolor"), {QStringLiteral("tarnq750-suite-*")}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString file = it.next();
            pictures.insert(file, QImage(file).width());
        }
    }
    return pictures;
}

// What desktop-file-validate says of the entry: empty when it passes.
QString desktopFileProblems(const QString& file)
{
    const QString validate = QStandardPaths::findExecutable(QStringLiteral("desktop-file-validate"));
    if (validate.isEmpty())
        return QStringLiteral("desktop-file-validate is not installed (Debian package desktop-file-utils)");
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(validate, {QStringLiteral("--"), file});
    if (!process.waitForFinished(60000))
        return QStringLiteral("desktop-file-validate did not end");
    const QString said = QString::fromLocal8Bit(process.readAll()).trimmed();
    return process.exitCode() == 0 && said.isEmpty() ? QString() : said + QStringLiteral(" (exit %1)").arg(process.exitCode());
}

// What the installer package puts into the machine, for the program folder given.
void expectInstalled(const QString& programFolder)
{
    const QString folder = native(programFolder);
    for (const char* program : {"TarnQ750", "Quillon"}) {
        const QString installed = folder + u'/' + QLatin1String(program);
        EXPECT_EQ(contents(installed), contents(qEnvironmentVariable("TARN_BIN_DIR") + u'/' + QLatin1String(program)))
            << program;
        EXPECT_TRUE(QFileInfo(installed).isExecutable()) << program;
    }
    EXPECT_TRUE(QFileInfo(folder + QStringLiteral("/libCELTA10.so")).isFile());
    EXPECT_TRUE(contents(folder + QStringLiteral("/tarn load.html")).contains("<html"));

    // The password file as the configurator reads it, holding the shipped password.
    const tarn::link::PasswordFileRead password = tarn::link::ReadPasswordFile(tarn::link::PasswordFilePath());
    ASSERT_EQ(password.status, tarn::link::PasswordFileRead::Status::Ok) << password.error.toStdString();
    EXPECT_TRUE(password.stored.Matches(kPassword.toUpper()));

    // The default settings file opens in the configurator as the start-up defaults.
    tarn::link::UnitSettings defaults;
    tarn::link::ApplyDefaultSettings(defaults);
    const tarn::link::SettingsFileCheck check = tarn::link::CheckSettingsFile(
        contents(folder + QStringLiteral("/Default.tarn")), defaults, tarn::mainwin::ProgramBuildInfo());
    EXPECT_EQ(check.verdict, tarn::link::SettingsFileVerdict::Accepted) << check.problem.toStdString();

    // Start-menu entries start the installed programs.
    const QString menu = tarn::paths::specialFolder(tarn::paths::SpecialFolder::CommonPrograms);
    const QString userMenu = tarn::paths::specialFolder(tarn::paths::SpecialFolder::Programs);
    QString entry = menu + QStringLiteral("/TarnQ750 Suite/TarnQ750.desktop");
    if (!QFileInfo::exists(entry))
        entry = userMenu + QStringLiteral("/TarnQ750 Suite/TarnQ750.desktop");
    EXPECT_TRUE(contents(entry).contains(QStringLiteral("Exec=\"%1/TarnQ750\"").arg(folder).toUtf8()))
        << contents(entry).toStdString();
    // The same entries in the desktop's applications menu, with one that removes the suite
    // through the setup program kept in its engine cache.
    // They start their programs in this machine root, which the desktop does not know of,
    // and show a picture of the desktop's icon theme under the menu's Utilities.
    const QMap<QString, QByteArray> exported = desktopEntries();
    EXPECT_EQ(exported.keys(), (QStringList{"tarnq750-suite-quillon.desktop", "tarnq750-suite-remove-tarnq750-suite.desktop",
                                            "tarnq750-suite-tarnq750.desktop"}));
    const QByteArray configurator = exported.value(QStringLiteral("tarnq750-suite-tarnq750.desktop"));
    EXPECT_TRUE(configurator.contains(
        QStringLiteral("Exec=env -- TARN_ROOT=%1 \"%2/TarnQ750\"\n").arg(tarn::paths::machineRoot(), folder).toUtf8()))
        << configurator.toStdString();
    EXPECT_TRUE(configurator.contains(QStringLiteral("Path=%1/\n").arg(folder).toUtf8())) << configurator.toStdString();
    const QByteArray remove = exported.value(QStringLiteral("tarnq750-suite-remove-tarnq750-suite.desktop"));
    EXPECT_TRUE(remove.contains("Name=Remove TarnQ750 Suite\n")) << remove.toStdString();
    // (The path is quoted only where the desktop entry rules need it.)
    EXPECT_TRUE(QByteArray(remove).replace('"', "").contains(
        QStringLiteral("Exec=env -- TARN_ROOT=%1 %2/{3117E0D3-BB3B-4A27-B0EF-FE8DCC2E301D}/setup REMOVE=TRUE MODIFY=FALSE\n")
            .arg(tarn::paths::machineRoot(), tarn::paths::specialFolder(tarn::paths::SpecialFolder::CommonAppData))
            .toUtf8()))
        << remove.toStdString();
    QMap<QString, int> sizes;
    for (const auto& [file, size] : themePictures().asKeyValueRange()) {
        EXPECT_TRUE(file.endsWith(QStringLiteral("/icons/hicolor/%1x%1/apps/").arg(size) + QFileInfo(file).fileName()))
            << file.toStdString() << ": " << size;
        sizes[QFileInfo(file).completeBaseName()] += 1;
    }
    for (const char* name : {"tarnq750", "quillon", "remove"}) {
        const QString icon = QStringLiteral("tarnq750-suite-") + QLatin1String(name);
        EXPECT_EQ(sizes.value(icon), 7) << icon.toStdString() << ": 16, 24, 32, 48, 64, 128 and 256 pixels";
    }
    const QString system = qEnvironmentVariable("XDG_DATA_DIRS").section(u':', 0, 0) + QStringLiteral("/applications/");
    const QString user = qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/applications/");
    for (const auto& [name, text] : exported.asKeyValueRange()) {
        const QString icon = QStringLiteral("tarnq750-suite-")
            + (name.contains(u"remove") ? QStringLiteral("remove") : name.section(u'-', 2).section(u'.', 0, 0));
        EXPECT_TRUE(text.contains("\nIcon=" + icon.toUtf8() + "\n")) << text.toStdString();
        EXPECT_TRUE(text.contains("\nCategories=Utility;\n")) << text.toStdString();
        const QString file = QFileInfo::exists(system + name) ? system + name : user + name;
        EXPECT_EQ(desktopFileProblems(file), QString()) << file.toStdString();
    }

    // CELTA10's controls are registered where the library was installed.
    tarn::registry::Registry reg;
    const auto server = reg.value(Root::ClassesRoot, kControlClass, QString());
    ASSERT_TRUE(server);
    EXPECT_EQ(native(server->text), folder + QStringLiteral("/libCELTA10.so"));
}

// Removal through the uninstall registration: nothing the setup put into the machine is
// left, and no registration either.
void expectRemovedThroughTheUninstallEntry(SuiteMachine& m, const QSet<QString>& installed,
                                           const QString& programFolder)
{
    // The registered setup program lies in its engine cache with its archive library,
    // without which it could not start.
    const QStringList words = tarn::process::SplitWindowsCommandLine(m.uninstallString());
    ASSERT_FALSE(words.isEmpty());
    const QString cached = native(words.first());
    EXPECT_EQ(contents(QFileInfo(cached).path() + QStringLiteral("/libvaq.so")),
              contents(m.setupDir() + QStringLiteral("/libvaq.so")));
    // Unattended: a removal at the keyboard ends with a box saying so, which nobody
    // would answer in this subprocess (the second-run test answers it).
    EXPECT_EQ(m.runUninstallString({QStringLiteral("/s")}), 0) << m.output().toStdString();
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(cached).path()));
    const QSet<QString> left = m.files() & installed;
    EXPECT_TRUE(left.isEmpty()) << QStringList(left.values()).join(u'\n').toStdString();
    EXPECT_FALSE(QFileInfo::exists(native(programFolder)));
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(tarn::link::PasswordFilePath()).path()));
    EXPECT_TRUE(m.uninstallString().isEmpty());
    EXPECT_EQ(tarn::installer::Installer::queryProductState(QStringLiteral("{A68B2602-3BA4-43A0-A9B8-4DC9822BEE6F}")),
              tarn::installer::state::Unknown);
    tarn::registry::Registry reg;
    EXPECT_FALSE(reg.keyExists(Root::ClassesRoot, kControlClass));
    EXPECT_TRUE(desktopEntries().isEmpty()) << QStringList(desktopEntries().keys()).join(u' ').toStdString();
    EXPECT_TRUE(themePictures().isEmpty()) << QStringList(themePictures().keys()).join(u' ').toStdString();
}

// The setup program in this process with the wizard on screen, answered by a user at the
// keyboard; a picture of every dialog goes to the build folder.
struct WizardRun {
    explicit WizardRun(SuiteMachine& m, const QString& shotPrefix = QStringLiteral("suite-setup-"))
        : camera(QStringLiteral(TARN_SHOT_DIR "/") + shotPrefix), user(manager)
    {
        env.programFile = m.setupProgram();
        env.archiveLibraryFile = m.setupDir() + QStringLiteral("/libvaq.so");
        env.dialogs = &manager;
        using tarn::installer::Installer;
        env.products.isInstalled = [](const QString& productCode) {
            return Installer::queryProductState(productCode) == tarn::installer::state::Installed;
        };
        env.products.needsUpgrade = [](const QString& productCode, const QString& revisionCode) {
            return Installer::productInfo(productCode, QStringLiteral("PackageCode")).toLower() != revisionCode.toLower();
        };
        qApp->installEventFilter(&camera);
    }
    ~WizardRun() { qApp->removeEventFilter(&camera); }

    int run()
    {
        SetupProgram program(env);
        const int code = program.run();
        lastError = program.context().lastScriptError;
        return code;
    }

    dialogs::WizardDialogManager manager;
    SetupEnvironment env;
    DialogCamera camera;
    KeyboardUser user;
    QString lastError;
};

// Where the dialog's client area lies once the window manager has put it on screen.
QRect placeOf(QWidget* w)
{
    QWidget* form = w->window();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(form));
    QRect last;
    // The window manager's answer to the placement comes as a configure event or two.
    for (int i = 0; i < 20 && form->geometry() != last; ++i) {
        last = form->geometry();
        QTest::qWait(25);
    }
    return form->geometry();
}

// The controls of the page that Tab stops at, in the design's tab order: those that can
// take the focus, and of radio buttons that exclude each other only the ticked one (the
// arrow keys move among them).
QStringList designTabStops(dialogs::PoolTemplate* form)
{
    std::vector<const dialogs::DialogControl*> stops;
    for (const auto& c : form->controls()) {
        QWidget* w = c->widget();
        if (!w || !c->onDialog() || c->tabOrder < 0 || !w->isEnabled() || !w->isVisible()
            || !(w->focusPolicy() & Qt::TabFocus))
            continue;
        if (auto* radio = qobject_cast<QRadioButton*>(w); radio && radio->autoExclusive() && !radio->isChecked())
            continue;
        stops.push_back(c.get());
    }
    std::stable_sort(stops.begin(), stops.end(), [](auto* a, auto* b) { return a->tabOrder < b->tabOrder; });
    QStringList names;
    for (const auto* c : stops)
        names << c->name();
    return names;
}

QString focusedControl(QWidget* w)
{
    auto* form = qobject_cast<dialogs::PoolTemplate*>(w->window());
    const dialogs::DialogControl* c = form ? form->controlOf(Focused(w)) : nullptr;
    return c ? c->name() : QStringLiteral("<%1>").arg(QLatin1String(Focused(w)->metaObject()->className()));
}

// The page opens with the focus on the first of its tab stops, and Tab goes round them
// in the design's order back to the first.
void expectDesignedFocusAndTabOrder(QWidget* w)
{
    auto* form = qobject_cast<dialogs::PoolTemplate*>(w->window());
    ASSERT_TRUE(form);
    const QStringList design = designTabStops(form);
    ASSERT_FALSE(design.isEmpty());
    EXPECT_EQ(focusedControl(w), design.first()) << form->self().hint.toStdString();
    QStringList visited{focusedControl(w)};
    for (int i = 0; i < design.size(); ++i) {
        Press(w, Qt::Key_Tab);
        visited << focusedControl(w);
    }
    EXPECT_EQ(visited, design + QStringList{design.first()}) << form->self().hint.toStdString();
}

// What the progress page showed while it was on screen: each value of its bar with the
// bar's maximum, and the status line at that moment.
class ProgressWatch : public QObject {
public:
    struct Seen {
        int value;
        int maximum;
        QString status;
    };
    std::vector<Seen> seen;
    QString title;               // the progress page's window title
    QStringList statuses;        // every status line, in order
    QString preparing;           // what the start-up form said
    std::function<void(dialogs::PoolTemplate*)> onShow; // called once the page is on screen

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // QLabel has no signal for its text: the status line is read as it is painted.
        if (event->type() == QEvent::Paint && watched == m_status.data())
            if (auto* label = qobject_cast<QLabel*>(watched); label && statuses.value(statuses.size() - 1) != label->text())
                statuses << label->text();
        if (auto* w = qobject_cast<QWidget*>(watched); w && event->type() == QEvent::Show
            && w->objectName() == QLatin1String("TSetupInit"))
            if (auto* label = w->findChild<QLabel*>(QStringLiteral("Label1")))
                preparing = label->text();
        auto* form = qobject_cast<dialogs::PoolTemplate*>(watched);
        if (!form || event->type() != QEvent::Show || form->self().hint != QLatin1String("Progress.dfm") || m_watching)
            return false;
        m_watching = true;
        title = form->windowTitle();
        auto* bar = qobject_cast<QProgressBar*>(form->findControl(QStringLiteral("barProgress"))->widget());
        auto* status = qobject_cast<QLabel*>(form->findControl(QStringLiteral("stProgress"))->widget());
        statuses << status->text();
        connect(bar, &QProgressBar::valueChanged, this, [this, bar, status](int value) {
            seen.push_back({value, bar->maximum(), status->text()});
        });
        m_status = status;
        if (onShow)
            QTimer::singleShot(0, form, [this, form] { onShow(form); });
        return false;
    }

private:
    bool m_watching = false;
    QPointer<QObject> m_status; // the status line, compared only: it may be going
};

// Nothing of the suite in the machine: no file, no registration, no product.
void expectNothingInstalled(SuiteMachine& m, const QSet<QString>& before)
{
    const QSet<QString> added = m.files() - before;
    EXPECT_TRUE(added.isEmpty()) << QStringList(added.values()).join(u'\n').toStdString();
    EXPECT_TRUE(m.uninstallString().isEmpty());
    EXPECT_EQ(tarn::installer::Installer::queryProductState(QStringLiteral("{A68B2602-3BA4-43A0-A9B8-4DC9822BEE6F}")),
              tarn::installer::state::Unknown);
}

} // namespace

TEST(SuiteSetup, SilentInstallLogsOnToTheRegulatorAndTheUninstallEntryRemovesEverything)
{
    SuiteMachine m;
    const QSet<QString> before = m.files();
    ASSERT_EQ(m.run(m.setupProgram(), {QStringLiteral("/s"), QStringLiteral("/l=") + m.path(QStringLiteral("install.log"))}), 0)
        << m.output().toStdString() << contents(m.path(QStringLiteral("install.log"))).toStdString();
    const QSet<QString> installed = m.files() - before;
    const QString programFolder = QStringLiteral("C:\\Program Files\\TarnQ750 Suite");
    expectInstalled(programFolder);

    // The installed TarnQ750 against the simulated regulator on COM1: the user opens the
    // connection from the menu, types the shipped password and presses Initialize.
    {
        tarn::test::RegSimOptions options;
        options.port = 1;
        options.root = m.root();
        tarn::test::RegSim sim(options);
        ASSERT_TRUE(sim.isRunning()) << sim.errorText().toStdString();
        ASSERT_TRUE(sim.setItem(QStringLiteral("cnf"), 11, 2080));
        const QString report = m.path(QStringLiteral("probe.txt"));
        QProcessEnvironment env = m.environment();
        env.insert(QStringLiteral("LD_PRELOAD"), kProbe);
        env.insert(QStringLiteral("TARN_PROBE_REPORT"), report);
        env.insert(QStringLiteral("TARN_PROBE_PASSWORD"), kPassword.toLower());
        // Reply windows as the in-process tests have them: on a loaded machine the
        // simulator answers late.
        env.insert(QStringLiteral("TARN_TIME_SCALE"), QString::number(tarn::test::PatientReplies::kScale));
        // This test is about the program the setup installed, not about its leaks.
        env.insert(QStringLiteral("ASAN_OPTIONS"), env.value(QStringLiteral("ASAN_OPTIONS")) + QStringLiteral(":detect_leaks=0"));
        EXPECT_EQ(m.run(native(programFolder + QStringLiteral("\\TarnQ750")), {}, env, 120000), 0)
            << m.output().toStdString();
        const QMap<QString, QString> seen = readReport(report);
        EXPECT_EQ(seen.value(QStringLiteral("program")), native(programFolder + QStringLiteral("\\TarnQ750")));
        EXPECT_EQ(seen.value(QStringLiteral("logon")), QStringLiteral("1")) << contents(report).toStdString();
        EXPECT_EQ(seen.value(QStringLiteral("box txtVersion_1")), QStringLiteral("1.06.02"));
        EXPECT_EQ(seen.value(QStringLiteral("box txtGeneric_3")).trimmed(), QStringLiteral("208.0"));
        EXPECT_EQ(seen.value(QStringLiteral("ended")), QStringLiteral("1"));
        const QByteArray heard = sim.heard();
        for (const char* group : {"cnf", "sys", "set", "cnt", "lim", "reg", "prt", "vpf"})
            EXPECT_TRUE(heard.contains(QByteArray("Read ") + group + ' ')) << group << ": " << heard.constData();
        sim.stop();
    }

    expectRemovedThroughTheUninstallEntry(m, installed, programFolder);
}

// A second silent run repairs: it keeps the password the engineer changed (the
// password file) and a build of the hyperlink library the user put in place, and puts
// back a program the user lost. Only a removal and a new installation give the shipped
// password again.
TEST(SuiteSetup, SilentRepairKeepsTheChangedPasswordAndPutsBackALostProgram)
{
    SuiteMachine m;
    const QSet<QString> before = m.files();
    ASSERT_EQ(m.run(m.setupProgram(), {QStringLiteral("/s")}), 0) << m.output().toStdString();
    const QSet<QString> installed = m.files() - before;
    const QString programFolder = QStringLiteral("C:\\Program Files\\TarnQ750 Suite");
    const QString passwordFile = tarn::link::PasswordFilePath();
    QString error;
    ASSERT_TRUE(tarn::link::WritePasswordFile(passwordFile, QStringLiteral("ENGINEER"), &error)) << error.toStdString();
    const QByteArray changedPassword = contents(passwordFile);
    const QString library = native(programFolder + QStringLiteral("\\libCELTA10.so"));
    const QByteArray usersLibrary = contents(library) + "the user's build";
    {
        QFile out(library);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate) && out.write(usersLibrary) == usersLibrary.size());
    }
    const QString quillon = native(programFolder + QStringLiteral("\\Quillon"));
    ASSERT_TRUE(QFile::remove(quillon));

    ASSERT_EQ(m.run(m.setupProgram(), {QStringLiteral("/s")}), 0) << m.output().toStdString();
    EXPECT_EQ(contents(passwordFile), changedPassword);
    const tarn::link::PasswordFileRead password = tarn::link::ReadPasswordFile(passwordFile);
    ASSERT_EQ(password.status, tarn::link::PasswordFileRead::Status::Ok) << password.error.toStdString();
    EXPECT_TRUE(password.stored.Matches(QStringLiteral("ENGINEER")));
    EXPECT_EQ(contents(library), usersLibrary);
    EXPECT_EQ(contents(quillon), contents(qEnvironmentVariable("TARN_BIN_DIR") + QStringLiteral("/Quillon")));
    EXPECT_TRUE(QFileInfo(quillon).isExecutable());

    // The way back to the shipped password: a removal, then a new installation.
    EXPECT_EQ(m.runUninstallString({QStringLiteral("/s")}), 0) << m.output().toStdString();
    EXPECT_FALSE(QFileInfo::exists(passwordFile));
    ASSERT_EQ(m.run(m.setupProgram(), {QStringLiteral("/s")}), 0) << m.output().toStdString();
    expectInstalled(programFolder);
    expectRemovedThroughTheUninstallEntry(m, installed, programFolder);
}

TEST(SuiteSetup, AtTheKeyboardWithAPictureOfEachDialogThenStartsTarnQ750)
{
    SuiteMachine m;
    const QSet<QString> before = m.files();
    const QString programFolder = QStringLiteral("C:\\Tallis\\Regulator Suite");
    const QString report = m.path(QStringLiteral("started.txt"));
    {
        WizardRun wizard(m);
        // Every page opens where the previous one was left: centred at first, then where
        // the user moved it, whatever the frame the window manager puts around it.
        QRect first, moved;
        wizard.user.then("Welcome", [&](QWidget* w) {
            first = placeOf(w);
            expectDesignedFocusAndTabOrder(w);
            const QRect screen = w->screen()->availableGeometry();
            EXPECT_LE((first.center() - screen.center()).manhattanLength(), 2) << "the first page is centred";
            Press(w, Qt::Key_Return);
        });
        wizard.user.then("Licence", [&](QWidget* w) {
            QWidget* form = w->window();
            EXPECT_EQ(placeOf(w), first);
            // The focus on "I accept" (Next is off until it is ticked): Space ticks it.
            expectDesignedFocusAndTabOrder(w);
            // The user can neither close a page nor resize or maximise it: a close request
            // leaves it on screen, and it keeps its designed size.
            EXPECT_FALSE(form->windowFlags() & Qt::WindowCloseButtonHint);
            EXPECT_FALSE(form->windowFlags() & Qt::WindowMaximizeButtonHint);
            EXPECT_FALSE(form->close());
            form->showMaximized();
            QTest::qWait(200);
            EXPECT_TRUE(form->isVisible());
            EXPECT_EQ(form->size(), QSize(462, 260));
            Press(w, Qt::Key_Space); // accept
            Press(w, Qt::Key_Return);
        });
        wizard.user.then("Folder", [&](QWidget* w) {
            EXPECT_EQ(placeOf(w), first);
            expectDesignedFocusAndTabOrder(w);
            EXPECT_EQ(qobject_cast<QLineEdit*>(w)->text(), "C:\\Program Files\\TarnQ750 Suite\\");
            // Beneath the folder, where it is on disk, following what is typed.
            const auto* onDisk = w->parentWidget()->findChild<QLabel*>(QStringLiteral("nativeLocationOf_edtTarget"));
            ASSERT_TRUE(onDisk);
            EXPECT_TRUE(onDisk->isVisible());
            EXPECT_EQ(onDisk->toolTip(), "On disk: " + m.root() + "/drive_c/Program Files/TarnQ750 Suite/");
            EXPECT_GT(onDisk->y(), w->geometry().bottom());
            w->window()->move(w->window()->pos() + QPoint(37, 23)); // the user drags it aside
            moved = placeOf(w);
            EXPECT_EQ(moved.topLeft(), first.topLeft() + QPoint(37, 23));
            Press(w, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(Focused(w), programFolder);
            EXPECT_EQ(onDisk->toolTip(), "On disk: " + m.root() + "/drive_c/Tallis/Regulator Suite");
            Press(w, Qt::Key_Return);
        });
        wizard.user.then("Features", [&](QWidget* w) {
            EXPECT_EQ(placeOf(w), moved);
            expectDesignedFocusAndTabOrder(w);
            auto* form = qobject_cast<dialogs::PoolTemplate*>(w->window());
            auto* parts = qobject_cast<QListWidget*>(w);
            ASSERT_TRUE(parts && parts->count() == 2);
            const auto text = [form](const char* name) {
                return qobject_cast<QLabel*>(form->findControl(QLatin1String(name))->widget());
            };
            // The first part is selected and described before any click.
            EXPECT_EQ(parts->currentRow(), 0);
            EXPECT_EQ(text("stDescription")->text(),
                      "TarnQ750, the configuration and metering program, and Quillon, the firmware loader");
            // The programs are always installed: their tick is greyed.
            EXPECT_EQ(parts->item(0)->text(), "Programs");
            EXPECT_EQ(parts->item(0)->checkState(), Qt::Checked);
            EXPECT_FALSE(parts->item(0)->flags() & Qt::ItemIsEnabled);
            // The description of the part clicked, whole and wrapped; the size has its caption.
            QTest::mouseClick(parts->viewport(), Qt::LeftButton, {}, parts->visualItemRect(parts->item(1)).center());
            EXPECT_EQ(text("stDescription")->text(), "CELTA10, the hyperlink label controls, registered for other programs");
            EXPECT_TRUE(text("stDescription")->wordWrap());
            EXPECT_LE(text("stDescription")->heightForWidth(text("stDescription")->width()), text("stDescription")->height());
            EXPECT_EQ(text("lblRequired")->text(), "Disk space required:");
            // Every file is installed whatever the choice: unticking the controls changes
            // no size. Ticked again, they are registered.
            const QString size = text("stRequired")->text();
            EXPECT_FALSE(size.isEmpty());
            Press(w, Qt::Key_Space);
            EXPECT_EQ(parts->item(1)->checkState(), Qt::Unchecked);
            EXPECT_EQ(text("stRequired")->text(), size);
            Press(w, Qt::Key_Space);
            EXPECT_EQ(parts->item(1)->checkState(), Qt::Checked);
            Press(w, Qt::Key_Return);
        });
        wizard.user.then("Finish", [&](QWidget* w) {
            // After the progress page, which opened there too.
            EXPECT_EQ(placeOf(w), moved);
            expectDesignedFocusAndTabOrder(w);
            // The folder it names, on disk too.
            const auto* onDisk = w->window()->findChild<QLabel*>(QStringLiteral("nativeLocationOf_lblDone"));
            ASSERT_TRUE(onDisk);
            EXPECT_TRUE(onDisk->isVisible());
            EXPECT_EQ(onDisk->toolTip(), "On disk: " + m.root() + "/drive_c/Tallis/Regulator Suite");
            // "Start TarnQ750 now" stays ticked; Enter presses Finish.
            Press(w, Qt::Key_Return);
        });
        ProgressWatch progress;
        qApp->installEventFilter(&progress);
        // The program the last command starts carries the probe, which notes that it ran.
        qputenv("LD_PRELOAD", QFile::encodeName(kProbe));
        qputenv("TARN_PROBE_REPORT", QFile::encodeName(report));
        qputenv("ASAN_OPTIONS", qgetenv("ASAN_OPTIONS") + ":detect_leaks=0");
        const int code = wizard.run();
        qunsetenv("LD_PRELOAD");
        qunsetenv("TARN_PROBE_REPORT");
        EXPECT_EQ(code, 0) << wizard.lastError.toStdString();
        EXPECT_EQ(wizard.user.left(), 0);
        EXPECT_EQ(wizard.camera.taken, (QStringList{"Welcome", "Licence", "Folder", "Features", "Progress", "Finish"}));
        qApp->removeEventFilter(&progress);
        // The bar went up with the installer's progress to its end, with values between
        // while the files were unpacked, and the status line always said what was going
        // on.
        ASSERT_FALSE(progress.seen.empty());
        EXPECT_GT(progress.seen.back().maximum, 0);
        EXPECT_EQ(progress.seen.back().value, progress.seen.back().maximum);
        QStringList between;
        for (const auto& p : progress.seen) {
            EXPECT_FALSE(p.status.isEmpty()) << p.value << " of " << p.maximum;
            if (p.value > 0 && p.value < p.maximum)
                between << QStringLiteral("%1 of %2 (%3)").arg(p.value).arg(p.maximum).arg(p.status);
        }
        EXPECT_GE(between.size(), 1) << "the bar jumped from its start to its end";
        std::cout << "The bar showed " << between.size() << " values between its start and its end: "
                  << between.join(QStringLiteral(", ")).toStdString() << std::endl;
        EXPECT_EQ(progress.title, QStringLiteral("Installing TarnQ750 Suite - Kestrel Wizard"));
        EXPECT_FALSE(progress.statuses.contains(QStringLiteral("Windows Installer"))) << progress.statuses.join(u'|').toStdString();
    }
    const QSet<QString> installed = m.files() - before;
    expectInstalled(programFolder);
    EXPECT_TRUE(QTest::qWaitFor([&] { return readReport(report).value(QStringLiteral("ended")) == "1"; }, 60000))
        << contents(report).toStdString();
    EXPECT_EQ(readReport(report).value(QStringLiteral("program")), native(programFolder + QStringLiteral("\\TarnQ750")));
    EXPECT_EQ(readReport(report).value(QStringLiteral("folder")), native(programFolder));

    expectRemovedThroughTheUninstallEntry(m, installed, programFolder);
}

// Cancel on any page, by the mouse, by Escape or by the keyboard's Tab and Space, and
// confirmed: nothing is installed and the setup ends with the cancel code. "No" to the
// question keeps the page.
TEST(SuiteSetup, AtTheKeyboardCancelOnAnyPageInstallsNothing)
{
    enum class How { Mouse, Escape, TabToCancel };
    struct Case {
        const char* page;
        How how;
        int tabsToCancel;
    };
    const Case cases[] = {
        {"Welcome", How::Mouse, 0},
        {"Licence", How::Escape, 0},
        {"Folder", How::Escape, 0},
        {"Features", How::TabToCancel, 3},
    };
    const QString question = QStringLiteral("Are you sure you want to cancel?");
    const QString caption = SuiteTitle + QStringLiteral(" - Kestrel Wizard");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.page);
        SuiteMachine m;
        const QSet<QString> before = m.files();
        WizardRun wizard(m, QStringLiteral("suite-setup-cancel-%1-").arg(QLatin1String(c.page)));
        tarn::ui::ScriptedAnswerer boxes;
        boxes.expect(question, caption, tarn::ui::Answer::No).expect(question, caption, tarn::ui::Answer::Yes);
        const auto cancel = [&](QWidget* w) {
            auto* form = qobject_cast<dialogs::PoolTemplate*>(w->window());
            ASSERT_TRUE(form);
            for (int answer = 0; answer < 2; ++answer) {
                if (c.how == How::Mouse) {
                    QTest::mouseClick(form->findControl(QStringLiteral("btnCancel"))->widget(), Qt::LeftButton);
                } else if (c.how == How::Escape) {
                    Press(w, Qt::Key_Escape);
                } else {
                    for (int i = 0; answer == 0 && i < c.tabsToCancel; ++i)
                        Press(w, Qt::Key_Tab);
                    EXPECT_EQ(Focused(w), form->findControl(QStringLiteral("btnCancel"))->widget());
                    Press(w, Qt::Key_Space);
                }
                if (answer == 0) {
                    EXPECT_TRUE(form->isVisible() && form->result == -1) << "No keeps the page";
                }
            }
        };
        for (const char* page : {"Welcome", "Licence", "Folder", "Features"}) {
            if (QLatin1String(page) == QLatin1String(c.page)) {
                wizard.user.then(page, cancel);
                break;
            }
            wizard.user.then(page, [page](QWidget* w) {
                if (QLatin1String(page) == QLatin1String("Licence"))
                    Press(w, Qt::Key_Space); // accept
                Press(w, Qt::Key_Return);
            });
        }
        EXPECT_EQ(wizard.run(), kExitCancelled) << wizard.lastError.toStdString();
        EXPECT_EQ(wizard.user.left(), 0);
        EXPECT_EQ(wizard.camera.taken.value(wizard.camera.taken.size() - 1), QLatin1String(c.page));
        expectNothingInstalled(m, before);
    }
}

// The setup program beside its media, run again where the suite is installed: it asks
// what to do. Repair puts back a file the user lost, modify changes the parts, and a
// last run removes the suite.
TEST(SuiteSetup, AtTheKeyboardASecondRunRepairsModifiesThenRemovesTheSuite)
{
    SuiteMachine m;
    const QSet<QString> before = m.files();
    ASSERT_EQ(m.run(m.setupProgram(), {QStringLiteral("/s")}), 0) << m.output().toStdString();
    const QSet<QString> installed = m.files() - before;
    const QString programFolder = QStringLiteral("C:\\Program Files\\TarnQ750 Suite");
    const QString quillon = native(programFolder + QStringLiteral("\\Quillon"));
    ASSERT_TRUE(QFile::remove(quillon));

    const auto choice = [](QWidget* w, const char* name) {
        auto* form = qobject_cast<dialogs::PoolTemplate*>(w->window());
        return qobject_cast<QAbstractButton*>(form->findControl(QLatin1String(name))->widget());
    };
    const auto finishWithoutStarting = [](QWidget* w) {
        Press(w, Qt::Key_Space); // unticks "Start TarnQ750 now"
        Press(w, Qt::Key_Return);
    };
    // A radio button takes a click on its round mark or its text, not beside them.
    const auto pick = [&](QWidget* w, const char* name) {
        QAbstractButton* button = choice(w, name);
        QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(6, button->height() / 2));
        EXPECT_TRUE(button->isChecked()) << name;
    };
    {
        WizardRun wizard(m, QStringLiteral("suite-setup-repair-"));
        wizard.user.then("Maintenance", [&](QWidget* w) {
            EXPECT_TRUE(choice(w, "rbRepair")->isChecked()) << "repair is offered first";
            expectDesignedFocusAndTabOrder(w);
            Press(w, Qt::Key_Return);
        });
        wizard.user.then("Finish", finishWithoutStarting);
        ProgressWatch progress;
        qApp->installEventFilter(&progress);
        EXPECT_EQ(wizard.run(), 0) << wizard.lastError.toStdString();
        qApp->removeEventFilter(&progress);
        EXPECT_EQ(wizard.user.left(), 0);
        EXPECT_EQ(wizard.camera.taken, (QStringList{"Maintenance", "Progress", "Finish"}));
        EXPECT_EQ(progress.title, QStringLiteral("Repairing TarnQ750 Suite - Kestrel Wizard"));
    }
    EXPECT_TRUE(QFileInfo(quillon).isExecutable()) << "the repair put the lost program back";
    expectInstalled(programFolder);
    EXPECT_FALSE(m.uninstallString().isEmpty());

    // Modify: the hyperlink controls unticked are no longer registered; the files stay.
    {
        WizardRun wizard(m, QStringLiteral("suite-setup-modify-"));
        wizard.user.then("Maintenance", [&](QWidget* w) {
            pick(w, "rbModify");
            Press(w, Qt::Key_Return);
        });
        wizard.user.then("Features", [&](QWidget* w) {
            auto* parts = qobject_cast<QListWidget*>(w);
            ASSERT_TRUE(parts && parts->count() == 2);
            // The space the ticked parts take, installed as they are: at least the two
            // programs.
            auto* form = qobject_cast<dialogs::PoolTemplate*>(w->window());
            const auto required = [form] {
                return qobject_cast<QLabel*>(form->findControl(QStringLiteral("stRequired"))->widget())->text();
            };
            const QString size = required();
            const qint64 programs = QFileInfo(native(programFolder + QStringLiteral("\\TarnQ750"))).size()
                + QFileInfo(quillon).size();
            const qint64 unit = size.endsWith(QLatin1String(" MB")) ? 1048576 : size.endsWith(QLatin1String(" KB")) ? 1024 : 1;
            EXPECT_GE(size.section(u' ', 0, 0).remove(u',').toLongLong() * unit, programs - unit) << size.toStdString();
            QTest::mouseClick(parts->viewport(), Qt::LeftButton, {}, parts->visualItemRect(parts->item(1)).center());
            Press(w, Qt::Key_Space);
            EXPECT_EQ(parts->item(1)->checkState(), Qt::Unchecked);
            EXPECT_EQ(required(), size) << "every file stays whatever the choice";
            Press(w, Qt::Key_Return);
        });
        wizard.user.then("Finish", finishWithoutStarting);
        ProgressWatch progress;
        qApp->installEventFilter(&progress);
        EXPECT_EQ(wizard.run(), 0) << wizard.lastError.toStdString();
        qApp->removeEventFilter(&progress);
        EXPECT_EQ(wizard.user.left(), 0);
        EXPECT_EQ(wizard.camera.taken, (QStringList{"Maintenance", "Features", "Progress", "Finish"}));
        EXPECT_EQ(progress.title, QStringLiteral("Modifying TarnQ750 Suite - Kestrel Wizard"));
    }
    EXPECT_FALSE(tarn::registry::Registry().keyExists(Root::ClassesRoot, kControlClass));
    EXPECT_TRUE(QFileInfo(native(programFolder + QStringLiteral("\\libCELTA10.so"))).isFile());
    EXPECT_TRUE(QFileInfo(quillon).isExecutable());

    {
        WizardRun wizard(m, QStringLiteral("suite-setup-remove-"));
        wizard.user.then("Maintenance", [&](QWidget* w) {
            // Alt+E picks "Remove", as its underlined letter says (the button shows the
            // press for a moment before it takes it).
            Press(w, Qt::Key_E, Qt::AltModifier);
            EXPECT_TRUE(QTest::qWaitFor([&] { return choice(w, "rbRemove")->isChecked(); }, 5000));
            Press(w, Qt::Key_Return);
        });
        // The removal's end is said, after its progress.
        tarn::ui::ScriptedAnswerer boxes;
        boxes.expect(SuiteTitle + QStringLiteral(" has been removed from this computer."), SuiteTitle,
                     tarn::ui::Answer::Ok);
        ProgressWatch progress;
        qApp->installEventFilter(&progress);
        EXPECT_EQ(wizard.run(), 0) << wizard.lastError.toStdString();
        qApp->removeEventFilter(&progress);
        EXPECT_EQ(wizard.user.left(), 0);
        EXPECT_EQ(wizard.camera.taken, (QStringList{"Maintenance", "Progress"}));
        // A removal says so: the progress page's title and every status line.
        EXPECT_EQ(progress.title, QStringLiteral("Removing TarnQ750 Suite - Kestrel Wizard"));
        EXPECT_FALSE(progress.statuses.isEmpty());
        for (const QString& status : progress.statuses) {
            EXPECT_NE(status, QStringLiteral("Windows Installer"));
            EXPECT_FALSE(status.contains(QStringLiteral("nstall"))) << status.toStdString();
        }
        std::cout << "The removal's status lines: " << progress.statuses.join(QStringLiteral(" | ")).toStdString()
                  << std::endl;
    }
    const QSet<QString> left = m.files() & installed;
    EXPECT_TRUE(left.isEmpty()) << QStringList(left.values()).join(u'\n').toStdString();
    EXPECT_FALSE(QFileInfo::exists(native(programFolder)));
    EXPECT_TRUE(m.uninstallString().isEmpty());
    EXPECT_EQ(tarn::installer::Installer::queryProductState(QStringLiteral("{A68B2602-3BA4-43A0-A9B8-4DC9822BEE6F}")),
              tarn::installer::state::Unknown);
    tarn::registry::Registry reg;
    EXPECT_FALSE(reg.keyExists(Root::ClassesRoot, kControlClass));
    EXPECT_TRUE(desktopEntries().isEmpty());
}

// On the folder page, a folder the installation would refuse (outside the machine root,
// or a native path) is refused on Next with its reason, before anything is installed;
// Cancel then leaves nothing in the machine root.
TEST(SuiteSetup, AtTheKeyboardTheFolderPageRefusesAFolderTheInstallationWouldRefuse)
{
    SuiteMachine m;
    const QSet<QString> before = m.files();
    WizardRun wizard(m, QStringLiteral("suite-setup-refused-folder-"));
    const QString caption = SuiteTitle + QStringLiteral(" - Kestrel Wizard");
    tarn::ui::ScriptedAnswerer boxes;
    boxes
        .expect(QStringLiteral("Setup cannot install into this folder: Z:\\opt\\x lies outside the machine root %1. "
                               "Choose another folder.")
                    .arg(tarn::paths::machineRoot()),
                caption)
        .expect(QStringLiteral("Setup cannot install into this folder: /opt/x is no Windows folder path with a drive "
                               "letter (C:\\...). Choose another folder."),
                caption)
        .expect(QStringLiteral("Are you sure you want to cancel?"), caption, tarn::ui::Answer::Yes);
    wizard.user.then("Welcome", [](QWidget* w) { Press(w, Qt::Key_Return); });
    wizard.user.then("Licence", [](QWidget* w) {
        Press(w, Qt::Key_Space); // accept
        Press(w, Qt::Key_Return);
    });
    wizard.user.then("Folder", [&](QWidget* w) {
        auto* form = qobject_cast<dialogs::PoolTemplate*>(w->window());
        ASSERT_TRUE(form);
        for (const QString& typed : {QStringLiteral("Z:\\opt\\x"), QStringLiteral("/opt/x")}) {
            Press(w, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(Focused(w), typed);
            Press(w, Qt::Key_Return);
            EXPECT_TRUE(form->isVisible() && form->result == -1) << "the page stays for " << typed.toStdString();
            EXPECT_EQ(Focused(w), w) << "the folder box has the focus again";
        }
        Press(w, Qt::Key_Escape);
    });
    EXPECT_EQ(wizard.run(), kExitCancelled) << wizard.lastError.toStdString();
    EXPECT_EQ(wizard.user.left(), 0);
    EXPECT_EQ(wizard.camera.taken, (QStringList{"Welcome", "Licence", "Folder"})) << "no progress page";
    expectNothingInstalled(m, before);
}

// Each page as the user sees it on a small screen with larger fonts (640x480, every
// window scaled by one and a half): the whole window with its frame on the screen, every
// button (Cancel among them) in sight, nothing of the page cut or lying over another
// control, and wrapped texts whole. A picture of the screen is saved for each page.
namespace {

struct PageChecks {
    QStringList checked; // the pages judged
    std::optional<QMargins> frameSeen; // around the last page the window manager framed in time
};

void expectPageFitsTheScreen(QWidget* w, PageChecks* checks)
{
    auto* form = qobject_cast<dialogs::PoolTemplate*>(w->window());
    ASSERT_TRUE(form);
    placeOf(w);
    const QString page = form->self().hint.section(u'.', 0, 0);
    SCOPED_TRACE(page.toStdString());
    const QRect screen = form->screen()->availableGeometry();
    ASSERT_LT(screen.width(), 480) << "the screen is meant to be too narrow for the design";
    const auto text = [](const QRect& r) {
        return QStringLiteral("%1x%2 at (%3, %4)").arg(r.width()).arg(r.height()).arg(r.x()).arg(r.y()).toStdString();
    };
    // On a busy machine the frame can be read while the window manager is still framing
    // the page, and then comes out smaller than the page: the frame is judged once it
    // stands around the page, or else as the wizard assumes it: the frame it saw around
    // an earlier page, or its estimate before it saw one.
    const auto frameAround = [form] {
        const QRect frame = form->frameGeometry();
        return frame != form->geometry() && frame.contains(form->geometry());
    };
    QRect frame;
    if (QTest::qWaitFor(frameAround, 10000)) {
        frame = form->frameGeometry();
        const QRect inner = form->geometry();
        checks->frameSeen = QMargins(inner.left() - frame.left(), inner.top() - frame.top(),
                                     frame.right() - inner.right(), frame.bottom() - inner.bottom());
    } else {
        frame = form->geometry().marginsAdded(checks->frameSeen.value_or(dialogs::EstimatedFrame()));
    }
    EXPECT_TRUE(screen.contains(frame)) << text(frame) << " on " << text(screen);
    bool cancel = false;
    for (const auto& c : form->controls()) {
        QWidget* control = c->widget();
        if (!control || control == form)
            continue;
        if (qobject_cast<QPushButton*>(control)) {
            cancel = cancel || c->name() == QLatin1String("btnCancel");
            EXPECT_TRUE(control->isVisible()) << c->name().toStdString();
            EXPECT_TRUE(screen.contains(QRect(control->mapToGlobal(QPoint(0, 0)), control->size())))
                << c->name().toStdString();
        }
        if (auto* label = qobject_cast<QLabel*>(control); label && label->wordWrap() && label->isVisible()) {
            EXPECT_LE(label->heightForWidth(label->width()), label->height())
                << c->name().toStdString() << ": " << label->text().toStdString();
        }
    }
    EXPECT_TRUE(cancel || page == QLatin1String("Finish")) << "every page but the last has Cancel";
    const QStringList problems = tarn::test::LayoutProblems(*form, *form);
    EXPECT_TRUE(problems.isEmpty()) << problems.join(u'\n').toStdString();
    const QString shot = QStringLiteral(TARN_SHOT_DIR "/suite-setup-640x480-large-fonts-%1.png").arg(page);
    EXPECT_TRUE(form->screen()->grabWindow(0).save(shot)) << shot.toStdString();
    checks->checked << page;
}

} // namespace

TEST(SuiteSetup, LargeFontsOnASmallScreenEveryPageFitsWithCancelInSight)
{
    SuiteMachine m;
    PageChecks checks;
    {
        WizardRun wizard(m, QStringLiteral("suite-setup-large-fonts-"));
        for (const char* page : {"Welcome", "Licence", "Folder", "Features", "Finish"})
            wizard.user.then(page, [&checks, page](QWidget* w) {
                expectPageFitsTheScreen(w, &checks);
                if (QLatin1String(page) == QLatin1String("Licence"))
                    Press(w, Qt::Key_Space); // accept
                if (QLatin1String(page) == QLatin1String("Finish"))
                    Press(w, Qt::Key_Space); // unticks "Start TarnQ750 now"
                Press(w, Qt::Key_Return);
            });
        ProgressWatch progress;
        progress.onShow = [&checks](dialogs::PoolTemplate* form) { expectPageFitsTheScreen(form, &checks); };
        qApp->installEventFilter(&progress);
        EXPECT_EQ(wizard.run(), 0) << wizard.lastError.toStdString();
        qApp->removeEventFilter(&progress);
        EXPECT_EQ(wizard.user.left(), 0);
    }
    {
        WizardRun wizard(m, QStringLiteral("suite-setup-large-fonts-again-"));
        wizard.user.then("Maintenance", [&checks](QWidget* w) {
            expectPageFitsTheScreen(w, &checks);
            // Remove, which cleans up (the button takes Alt+E after showing the press).
            auto* form = qobject_cast<dialogs::PoolTemplate*>(w->window());
            auto* remove = qobject_cast<QAbstractButton*>(form->findControl(QStringLiteral("rbRemove"))->widget());
            Press(w, Qt::Key_E, Qt::AltModifier);
            EXPECT_TRUE(QTest::qWaitFor([&] { return remove->isChecked(); }, 5000));
            Press(w, Qt::Key_Return);
        });
        tarn::ui::ScriptedAnswerer boxes;
        boxes.expect(SuiteTitle + QStringLiteral(" has been removed from this computer."), SuiteTitle,
                     tarn::ui::Answer::Ok);
        EXPECT_EQ(wizard.run(), 0) << wizard.lastError.toStdString();
        EXPECT_EQ(wizard.user.left(), 0);
    }
    checks.checked.sort();
    EXPECT_EQ(checks.checked, (QStringList{"Features", "Finish", "Folder", "Licence", "Maintenance", "Progress", "Welcome"}));
}

// Every page of the suite's design: no two of its controls answer the same Alt+letter.
TEST(SuiteSetup, AtTheKeyboardNoTwoControlsOfAPageShareAMnemonic)
{
    const QDir designs(qEnvironmentVariable("TARN_SOURCE_DIR") + QStringLiteral("/setup/suite/dialogs"));
    const QStringList pages = designs.entryList({QStringLiteral("*.dfm.txt")}, QDir::Files);
    ASSERT_EQ(pages.size(), 7) << designs.path().toStdString();
    for (const QString& page : pages) {
        const tarn::setup::forms::FormReadResult read = tarn::setup::forms::ReadTextForm(contents(designs.filePath(page)));
        ASSERT_TRUE(read.root) << page.toStdString();
        QMap<QChar, QStringList> byLetter;
        std::function<void(const tarn::setup::forms::FormObject&)> walk = [&](const tarn::setup::forms::FormObject& o) {
            for (const auto& child : o.children) {
                if (const auto* caption = child.property(QStringLiteral("Caption"))) {
                    const QString text = caption->toText();
                    // "&&" is an ampersand; the first single one marks the letter.
                    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
                        if (text.at(i) != u'&')
                            continue;
                        if (text.at(i + 1) == u'&') {
                            ++i;
                            continue;
                        }
                        byLetter[text.at(i + 1).toLower()] << child.name;
                        break;
                    }
                }
                walk(child);
            }
        };
        walk(*read.root);
        for (const auto& [letter, names] : byLetter.asKeyValueRange())
            EXPECT_EQ(names.size(), 1) << page.toStdString() << ": Alt+" << QString(letter).toStdString() << " for "
                                       << names.join(QStringLiteral(", ")).toStdString();
    }
}

// Cancel on the progress page while the suite is being installed, confirmed: the
// installation is rolled back and nothing of the suite stays in the machine root, no
// instance data either (the registry's empty root keys aside).
TEST(SuiteSetup, AtTheKeyboardCancelOnTheProgressPageLeavesNothingInTheMachineRoot)
{
    SuiteMachine m;
    const QSet<QString> before = m.files();
    WizardRun wizard(m, QStringLiteral("suite-setup-cancel-Progress-"));
    for (const char* page : {"Welcome", "Licence", "Folder", "Features"})
        wizard.user.then(page, [page](QWidget* w) {
            if (QLatin1String(page) == QLatin1String("Licence"))
                Press(w, Qt::Key_Space); // accept
            Press(w, Qt::Key_Return);
        });
    tarn::ui::ScriptedAnswerer boxes;
    boxes.expect(QStringLiteral("Are you sure you want to cancel?"), SuiteTitle + QStringLiteral(" - Kestrel Wizard"),
                 tarn::ui::Answer::Yes);
    ProgressWatch progress;
    progress.onShow = [](dialogs::PoolTemplate* form) {
        QTest::mouseClick(form->findControl(QStringLiteral("btnCancel"))->widget(), Qt::LeftButton);
    };
    qApp->installEventFilter(&progress);
    EXPECT_EQ(wizard.run(), kExitCancelled) << wizard.lastError.toStdString();
    qApp->removeEventFilter(&progress);
    EXPECT_EQ(wizard.user.left(), 0);
    EXPECT_EQ(wizard.camera.taken.value(wizard.camera.taken.size() - 1), QStringLiteral("Progress"));
    expectNothingInstalled(m, before);
    EXPECT_TRUE(desktopEntries().isEmpty());
    EXPECT_TRUE(themePictures().isEmpty());
}

// A removal where the suite is not installed says so and fails with the installer's
// code for a product that is not installed: at the keyboard with a box, silently on
// standard error and in the trace log (the exit status holds no more than 255).
TEST(SuiteSetup, AtTheKeyboardARemovalWhereTheSuiteIsNotInstalledSaysSoAndFailsWith1605)
{
    SuiteMachine m;
    const QSet<QString> before = m.files();
    const QString text = SuiteTitle + QStringLiteral(" is not installed on this computer: there is nothing to remove.");
    {
        WizardRun wizard(m);
        wizard.env.arguments = {QStringLiteral("REMOVE=TRUE"), QStringLiteral("MODIFY=FALSE")};
        tarn::ui::ScriptedAnswerer boxes;
        boxes.expect(text, SuiteTitle, tarn::ui::Answer::Ok);
        ProgressWatch progress;
        qApp->installEventFilter(&progress);
        EXPECT_EQ(wizard.run(), 1605) << wizard.lastError.toStdString();
        qApp->removeEventFilter(&progress);
        EXPECT_TRUE(wizard.camera.taken.isEmpty()) << wizard.camera.taken.join(u' ').toStdString();
        // The start-up form announced a removal.
        EXPECT_EQ(progress.preparing,
                  QStringLiteral("Kestrel is preparing the Kestrel Wizard which will remove this application. Please wait."));
    }
    const QString log = m.path(QStringLiteral("remove.log"));
    EXPECT_EQ(m.run(m.setupProgram(), {QStringLiteral("REMOVE=TRUE"), QStringLiteral("MODIFY=FALSE"), QStringLiteral("/s"),
                                       QStringLiteral("/l=") + log}),
              255)
        << m.output().toStdString();
    EXPECT_TRUE(m.output().contains(text)) << m.output().toStdString();
    EXPECT_TRUE(contents(log).contains("<ExitCode>1605</ExitCode>")) << contents(log).toStdString();
    EXPECT_TRUE(contents(log).contains(text.toUtf8())) << contents(log).toStdString();
    const QSet<QString> added = m.files() - before;
    EXPECT_TRUE(added.isEmpty()) << QStringList(added.values()).join(u'\n').toStdString();
}

// A registry that is no database ends the silent setup at once with the file and the
// library's reason, in the trace log and on standard error, and a failure code; nothing
// is installed. (It waits for the end with the same deadline as any run, and checks
// what the run said, not how long it took.)
TEST(SuiteSetup, SilentInstallOverADamagedRegistryEndsAtOnceSayingWhy)
{
    SuiteMachine m;
    const QString registry = m.root() + QStringLiteral("/registry.db");
    {
        QFile damaged(registry);
        ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
        ASSERT_EQ(damaged.write(QByteArray(8192, 'x')), 8192);
    }
    const QSet<QString> before = m.files();
    const QString log = m.path(QStringLiteral("damaged.log"));
    const int status = m.run(m.setupProgram(), {QStringLiteral("/s"), QStringLiteral("/l=") + log});
    EXPECT_NE(status, 0) << m.output().toStdString();
    EXPECT_NE(status, -1) << "the setup did not end: " << m.output().toStdString();
    const QString reason = QStringLiteral("registry database %1: file is not a database").arg(registry);
    EXPECT_TRUE(m.output().contains(reason)) << m.output().toStdString();
    EXPECT_TRUE(contents(log).contains(reason.toUtf8())) << contents(log).toStdString();
    const QSet<QString> added = m.files() - before;
    EXPECT_TRUE(added.isEmpty()) << QStringList(added.values()).join(u'\n').toStdString();
    EXPECT_EQ(contents(registry), QByteArray(8192, 'x'));
}

// An installation that fails (a folder outside the machine root given on the command
// line, which no page checks) ends with the installer's failure code and leaves nothing
// of the suite in the machine root, its instance data included.
TEST(SuiteSetup, SilentInstallThatFailsLeavesNothingInTheMachineRoot)
{
    SuiteMachine m;
    const QSet<QString> before = m.files();
    const QString log = m.path(QStringLiteral("failed.log"));
    EXPECT_EQ(m.run(m.setupProgram(), {QStringLiteral("/s"), QStringLiteral("TARGETDIR=Z:\\opt\\x"),
                                       QStringLiteral("/l=") + log}),
              255)
        << m.output().toStdString();
    EXPECT_TRUE(contents(log).contains("<ExitCode>1603</ExitCode>")) << contents(log).toStdString();
    EXPECT_TRUE(contents(log).contains("lies outside the machine root")) << contents(log).toStdString();
    expectNothingInstalled(m, before);
}

// A machine root whose own path holds a backslash (a folder a user named so) takes the
// suite as any other: the backslash is no part of the Windows paths below the root.
TEST(SuiteSetup, SilentInstallIntoARootWhosePathHoldsABackslash)
{
    SuiteMachine m;
    const QString odd = m.path(QStringLiteral("odd\\root"));
    QProcessEnvironment env = m.environment();
    env.insert(QStringLiteral("TARN_ROOT"), odd);
    const QString log = m.path(QStringLiteral("odd.log"));
    ASSERT_EQ(m.run(m.setupProgram(), {QStringLiteral("/s"), QStringLiteral("/l=") + log}, env), 0)
        << m.output().toStdString() << contents(log).toStdString();
    EXPECT_TRUE(QFileInfo(odd + QStringLiteral("/drive_c/Program Files/TarnQ750 Suite")).isDir());
}

// Installed by root into a machine root only root can change, whose drive C: was opened
// to a second account, the suite is removed by its menu entry started as the desktop
// starts it: without TARN_ROOT, from another folder.
// The suite's folder of common application data was opened to another account (as a
// script may open a folder): root installs into it through handles and its menu entry
// removes the suite. The programs' folders stay root's: a run as root loads no library
// from a folder another account could change.
TEST(SuiteSetup, SilentInstallIntoARootWithAFolderOfAnotherAccountIsRemovedByItsMenuEntry)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "making the second account needs root";
    tarn::testing::LocalUser owner(QStringLiteral("s"));
    if (!owner.exists())
        GTEST_SKIP() << "useradd could not make the test user";
    SuiteMachine m;
    const QString opened = m.root() + QStringLiteral("/drive_c/ProgramData/Tallis");
    ASSERT_TRUE(QDir().mkpath(opened));
    ASSERT_EQ(::chown(QFile::encodeName(opened).constData(), owner.uid(), owner.gid()), 0);
    const QSet<QString> before = m.files();
    ASSERT_EQ(m.run(m.setupProgram(), {QStringLiteral("/s")}), 0) << m.output().toStdString();
    const QSet<QString> installed = m.files() - before;
    ASSERT_FALSE(installed.isEmpty());

    const QString system = qEnvironmentVariable("XDG_DATA_DIRS").section(u':', 0, 0) + QStringLiteral("/applications/");
    const QString user = qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/applications/");
    const QString name = QStringLiteral("tarnq750-suite-remove-tarnq750-suite.desktop");
    const QByteArray entry = contents(QFileInfo::exists(system + name) ? system + name : user + name);
    QString exec;
    for (const QByteArray& line : entry.split('\n'))
        if (line.startsWith("Exec="))
            exec = QString::fromUtf8(line.mid(5));
    ASSERT_FALSE(exec.isEmpty()) << entry.toStdString();
    ASSERT_FALSE(exec.contains(u'\\') || exec.contains(u'%')) << "no escapes to undo here: " << exec.toStdString();

    // The desktop's environment: no machine root named, a home of its own (where the
    // default machine root would be), another working folder. The Exec line is quoted
    // by the shell's rules; unattended, the removal shows no box.
    QProcessEnvironment desktop = m.environment();
    desktop.remove(QStringLiteral("TARN_ROOT"));
    desktop.insert(QStringLiteral("HOME"), m.path(QStringLiteral("home")));
    QProcess process;
    process.setProcessEnvironment(desktop);
    process.setWorkingDirectory(QDir::tempPath());
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), exec + QStringLiteral(" /s")});
    ASSERT_TRUE(process.waitForFinished(180000));
    EXPECT_EQ(process.exitCode(), 0) << process.readAll().toStdString();
    const QSet<QString> left = m.files() & installed;
    EXPECT_TRUE(left.isEmpty()) << QStringList(left.values()).join(u'\n').toStdString();
    EXPECT_TRUE(m.uninstallString().isEmpty());
    EXPECT_TRUE(desktopEntries().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(m.path(QStringLiteral("home/.local/share/tarnq750-suite/registry.db"))))
        << "nothing went to the default machine root";
}
