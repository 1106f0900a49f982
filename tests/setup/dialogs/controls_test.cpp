// Control properties by name, the folder views, the HTML viewer's links and pictures,
// rich text, and the message, balloon and tray commands.
#include "tests/support/scripted_answerer.h"
#include "setup/dialogs/control_factory.h"
#include "setup/dialogs/dialog_binding.h"
#include "setup/dialogs/dialog_texts.h"
#include "setup/dialogs/folder_controls.h"
#include "setup/dialogs/folder_tree_model.h"
#include "setup/dialogs/html_viewer.h"
#include "setup/dialogs/property_adapters.h"
#include "setup/dialogs/rtf_text.h"
#include "setup/engine/translations.h"
#include "tests/setup/dialogs/wizard_fixture.h"

#include "tests/support/local_user.h"
#include "tests/support/test_files.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QListWidget>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QTreeView>
#include <QUrl>

#include <gtest/gtest.h>

#include <memory>
#include <sys/stat.h>
#include <unistd.h>

using namespace tarn::setup;
using namespace tarn::setup::testing;
using namespace tarn::setup::dialogs;

namespace {

// Design values that the property test reads first and then overwrites: a checked box, a disabled
// button, an edit capped at four characters, a hidden bold label, a two-item combo, and a bar at
// 20 of 50.
const QByteArray kControlsForm = R"(object Controls: TPoolTemplate
  object chk: TRzCheckBox
    Caption = 'Box'
    Checked = True
  end
  object btn: TButton
    Caption = 'Go'
    Enabled = False
  end
  object edt: TEdit
    Text = 'abc'
    MaxLength = 4
  end
  object lbl: TLabel
    Caption = 'Label'
    Font.Style = [fsBold]
    Transparent = True
    Visible = False
  end
  object cmb: TComboBox
    Items.Strings = (
      'x'
      'y')
  end
  object bar: TProgressBar
    Max = 50
    Position = 20
  end
end
)";

// TARN_ROOT at a fresh folder for one test, as it was after.
class TemporaryMachineRoot {
public:
    // dir_ is declared first, so the folder exists before the body points TARN_ROOT at it. The
    // previous value, and whether there was one, are captured so the destructor can restore
    // exactly that state.
    TemporaryMachineRoot()
        : saved_(qgetenv("TARN_ROOT"))
        , wasSet_(qEnvironmentVariableIsSet("TARN_ROOT"))
    {
        qputenv("TARN_ROOT", QFile::encodeName(dir_.path()));
    }
    // Runs before dir_ is destroyed, so TARN_ROOT is restored while the folder still exists. If it
    // was unset before, it is removed rather than set to empty.
    ~TemporaryMachineRoot()
    {
        if (wasSet_)
            qputenv("TARN_ROOT", saved_);
        else
            qunsetenv("TARN_ROOT");
    }
    QString filePath(const QString& relative) const { return dir_.filePath(relative); }

private:
    QTemporaryDir dir_;
    QByteArray saved_;
    bool wasSet_;
};

// A directory list, shell tree or shell list as a dialog makes it.
struct FolderView {
    // widget is declared before control, so the widget exists when control takes its raw pointer.
    // The unique_ptr owns the widget for the view's lifetime.
    FolderView(ControlClass cls, const char* className)
        : widget(CreateControlWidget(cls, nullptr))
        , control(nullptr, cls, QString::fromLatin1(className), QStringLiteral("view"), widget.get(), nullptr)
    {
    }
    QTreeView& view() const { return *static_cast<QTreeView*>(widget.get()); }
    // The view's model is the FolderTreeModel that CreateControlWidget set on it.
    FolderTreeModel& model() const { return *static_cast<FolderTreeModel*>(view().model()); }
    // The names below an index (the top when invalid), listed as expanding it lists them.
    QStringList namesBelow(const QModelIndex& parent = {}) const
    {
        // The model reads folders on demand. Fetching first gives the rows that expanding the
        // parent would show.
        if (model().canFetchMore(parent))
            model().fetchMore(parent);
        QStringList names;
        for (int row = 0; row < model().rowCount(parent); ++row)
            names << model().index(row, 0, parent).data().toString();
        return names;
    }
    // Resolves a path relative to the current TARN_ROOT to the model's index. The index is invalid
    // when the model has no row for the path.
    QModelIndex indexOf(const QString& relative) const
    {
        return model().IndexOfPath(QDir(QString::fromLocal8Bit(qgetenv("TARN_ROOT"))).filePath(relative));
    }

    std::unique_ptr<QWidget> widget;
    DialogControl control;
};

// Makes a named pipe with mode 0600 and returns true on success.
bool makeFifo(const QString& path)
{
    return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
}

} // namespace

// The folder views list what stands in a folder (folders first, by name without regard
// to case; only folders in the trees), the running account's own link as what it leads
// to, no pipe; they select the folder shown and give back the path chosen.
TEST(DialogControls, FolderViewsListFoldersAndGiveBackTheChosenPath)
{
    const TemporaryMachineRoot root;
    tarn::test::WriteTestFile(root.filePath("drive_c/own/b.txt"), "b");
    tarn::test::WriteTestFile(root.filePath("drive_c/own/A.txt"), "a");
    tarn::test::WriteTestFile(root.filePath("drive_c/own/alpha/deeper/c.txt"), "c");
    ASSERT_TRUE(QDir().mkpath(root.filePath("drive_c/own/Zed")));
    ASSERT_TRUE(QDir().mkpath(root.filePath("drive_c/own/sub")));
    // mine links to the folder sub, note to the file b.txt, and broken to nothing. Together with
    // the pipe, these test what each view leaves out.
    ASSERT_EQ(::symlink("sub", QFile::encodeName(root.filePath("drive_c/own/mine")).constData()), 0);
    ASSERT_EQ(::symlink("b.txt", QFile::encodeName(root.filePath("drive_c/own/note")).constData()), 0);
    ASSERT_EQ(::symlink("gone", QFile::encodeName(root.filePath("drive_c/own/broken")).constData()), 0);
    ASSERT_TRUE(makeFifo(root.filePath("drive_c/own/pipe")));

    FolderView tree(ControlClass::ShellTree, "TPTShellTree");
    // The tree opens at the folder shown and expands the way down to it.
    ShowFolder(tree.control, QStringLiteral("C:\\own\\alpha\\deeper\\"));
    // Only drive_c sits at the top of the machine root.
    EXPECT_EQ(tree.namesBelow(), QStringList({"drive_c"}));
    const QModelIndex own = tree.indexOf("drive_c/own");
    // Folders only, sorted without regard to case, with the link to a folder included. note,
    // broken and pipe are absent.
    EXPECT_EQ(tree.namesBelow(own), QStringList({"alpha", "mine", "sub", "Zed"}));
    // The tree's selected path drops the trailing backslash it was given.
    EXPECT_EQ(SelectedPath(tree.control), QStringLiteral("C:\\own\\alpha\\deeper"));
    EXPECT_TRUE(tree.view().isExpanded(tree.indexOf("drive_c/own/alpha")));
    tree.view().setCurrentIndex(tree.indexOf("drive_c/own/mine"));
    EXPECT_EQ(SelectedPath(tree.control), QStringLiteral("C:\\own\\mine"));
    EXPECT_EQ(tree.namesBelow(tree.indexOf("drive_c/own/mine")), QStringList());

    FolderView shellList(ControlClass::ShellList, "TPTShellList");
    ShowFolder(shellList.control, QStringLiteral("C:\\own\\"));
    // A list shows folders first and then files, each sorted by name. The broken link and the pipe
    // are left out.
    EXPECT_EQ(shellList.namesBelow(), QStringList({"alpha", "mine", "sub", "Zed", "A.txt", "b.txt", "note"}));
    // With no row picked, a list gives back the folder shown, keeping the trailing backslash.
    EXPECT_EQ(SelectedPath(shellList.control), QStringLiteral("C:\\own\\"));
    // Row 5 is b.txt in the order above.
    shellList.view().setCurrentIndex(shellList.model().index(5, 0));
    EXPECT_EQ(SelectedPath(shellList.control), QStringLiteral("C:\\own\\b.txt"));
    EXPECT_EQ(shellList.namesBelow(shellList.indexOf("drive_c/own/alpha")), QStringList({"deeper"}));

    // A folder made since is listed when the folder is shown again.
    ASSERT_TRUE(QDir().mkpath(root.filePath("drive_c/own/beta")));
    // beta was made after the tree last read own, and the tree must still find and select it.
    ShowFolder(tree.control, QStringLiteral("C:\\own\\beta\\"));
    EXPECT_EQ(SelectedPath(tree.control), QStringLiteral("C:\\own\\beta"));
}

// A folder opened again in a tree (collapsed and expanded) shows what it holds now: a
// folder made since comes in at its place, one removed leaves, and the tree stays open
// where it was.
TEST(DialogControls, AFolderOpenedAgainShowsTheFoldersMadeAndRemovedSince)
{
    const TemporaryMachineRoot root;
    for (const char* folder : {"drive_c/Data/Gone/inner", "drive_c/Data/Old"})
        ASSERT_TRUE(QDir().mkpath(root.filePath(folder)));
    // Both tree classes go through the same steps.
    const struct {
        ControlClass cls;
        const char* className;
    } views[] = {{ControlClass::DirectoryListBox, "TDirectoryListBox"}, {ControlClass::ShellTree, "TPTShellTree"}};
    for (const auto& v : views) {
        SCOPED_TRACE(v.className);
        FolderView tree(v.cls, v.className);
        ShowFolder(tree.control, QStringLiteral("C:\\Data\\"));
        const QModelIndex data = tree.indexOf("drive_c/Data");
        tree.view().expand(data);
        ASSERT_EQ(tree.namesBelow(data), QStringList({"Gone", "Old"}));
        tree.view().expand(tree.indexOf("drive_c/Data/Gone"));
        tree.view().setCurrentIndex(tree.indexOf("drive_c/Data/Old"));

        ASSERT_TRUE(QDir(root.filePath("drive_c/Data/Gone")).removeRecursively());
        ASSERT_TRUE(QDir().mkpath(root.filePath("drive_c/Data/Fresh")));
        ASSERT_TRUE(QDir().mkpath(root.filePath("drive_c/Data/Zeta")));
        // Collapsing and expanding again rereads the folder. Gone drops out, Fresh and Zeta come
        // in at their sorted places, and the selection on Old survives.
        tree.view().collapse(data);
        tree.view().expand(data);
        EXPECT_EQ(tree.namesBelow(data), QStringList({"Fresh", "Old", "Zeta"}));
        EXPECT_TRUE(tree.view().isExpanded(data));
        EXPECT_EQ(SelectedPath(tree.control), QStringLiteral("C:\\Data\\Old"));
        tree.view().setCurrentIndex(tree.indexOf("drive_c/Data/Fresh"));
        EXPECT_EQ(SelectedPath(tree.control), QStringLiteral("C:\\Data\\Fresh"));

        // Restores the starting layout, so the next view class meets the same disk.
        for (const char* folder : {"drive_c/Data/Fresh", "drive_c/Data/Zeta"})
            ASSERT_TRUE(QDir(root.filePath(folder)).removeRecursively());
        ASSERT_TRUE(QDir().mkpath(root.filePath("drive_c/Data/Gone/inner")));
    }
}

// As root over a machine root with a second account's link to a folder only root may
// reach: the folder controls look through the root's handle and never through that
// link, while a folder of the root's own shows its files.
TEST(DialogControls, FolderControlsSeeNothingThroughAnotherAccountsLink)
{
    // Changing a link's owner to a second account with lchown needs root.
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root, to meet the links of a second account";
    const tarn::testing::LocalUser other(QStringLiteral("folders"));
    if (!other.exists())
        GTEST_SKIP() << "no second account could be made (useradd)";
    const TemporaryMachineRoot root;
    QTemporaryDir rootOnly;
    ASSERT_TRUE(rootOnly.isValid());
    // Only root may enter rootOnly.
    ASSERT_EQ(::chmod(QFile::encodeName(rootOnly.path()).constData(), 0700), 0);
    tarn::test::WriteTestFile(rootOnly.filePath("secret.txt"), "root only");
    ASSERT_TRUE(QDir().mkpath(rootOnly.filePath("inner")));
    tarn::test::WriteTestFile(root.filePath("drive_c/own/b.txt"), "b");
    tarn::test::WriteTestFile(root.filePath("drive_c/own/A.txt"), "a");
    ASSERT_TRUE(QDir().mkpath(root.filePath("drive_c/own/sub")));
    // drive_c/planted links to the folder and own/planted.txt to the file inside it. Each link is
    // then given to the other account.
    for (const char* name : {"drive_c/planted", "drive_c/own/planted.txt"}) {
        const QByteArray link = QFile::encodeName(root.filePath(name));
        const QString target = QString::fromLatin1(name).endsWith(".txt") ? rootOnly.filePath("secret.txt") : rootOnly.path();
        ASSERT_EQ(::symlink(QFile::encodeName(target).constData(), link.constData()), 0);
        ASSERT_EQ(::lchown(link.constData(), other.uid(), other.gid()), 0);
    }

    QListWidget list;
    DialogControl files(nullptr, ControlClass::FileListBox, QStringLiteral("TFileListBox"), QStringLiteral("files"),
                        &list, nullptr);
    const auto shown = [&list] {
        QStringList names;
        for (int i = 0; i < list.count(); ++i)
            names << list.item(i)->text();
        return names;
    };
    ShowFolder(files, QStringLiteral("C:\\own\\"));
    // planted.txt, the other account's link, is left out of the file list.
    EXPECT_EQ(shown(), QStringList({"A.txt", "b.txt"}));
    EXPECT_TRUE(WindowsFolderExists(QStringLiteral("C:\\own")));
    EXPECT_TRUE(WindowsFileExists(QStringLiteral("C:\\own\\b.txt")));

    ShowFolder(files, QStringLiteral("C:\\planted\\"));
    EXPECT_EQ(shown(), QStringList());
    // Through the planted link nothing is listed or found to exist.
    EXPECT_FALSE(WindowsFolderExists(QStringLiteral("C:\\planted")));
    EXPECT_FALSE(WindowsFileExists(QStringLiteral("C:\\planted\\secret.txt")));
    // The search for the deepest existing folder falls back to the drive.
    EXPECT_EQ(DeepestExistingFolder(QStringLiteral("C:\\planted\\inner\\")), QStringLiteral("C:\\"));

    FolderView tree(ControlClass::DirectoryListBox, "TDirectoryListBox");
    // Asked for a folder behind the link, the tree shows only own below drive_c and selects
    // nothing.
    ShowFolder(tree.control, QStringLiteral("C:\\planted\\inner\\"));
    EXPECT_EQ(tree.namesBelow(tree.indexOf("drive_c")), QStringList({"own"}));
    EXPECT_FALSE(tree.view().currentIndex().isValid());
    EXPECT_FALSE(tree.indexOf("drive_c/planted/inner").isValid());
    FolderView shellList(ControlClass::ShellList, "TPTShellList");
    ShowFolder(shellList.control, QStringLiteral("C:\\own\\"));
    // The link to the file is not listed among own's entries either.
    EXPECT_EQ(shellList.namesBelow(), QStringList({"sub", "A.txt", "b.txt"}));
    ShowFolder(shellList.control, QStringLiteral("C:\\planted\\"));
    EXPECT_EQ(shellList.namesBelow(), QStringList());
}

TEST(DialogControls, PropertiesReadAndWriteByNameAsText)
{
    WizardRun w;
    w.addDialog("Controls", kControlsForm);
    w.load(Cmd("Display Dialog", {"Controls", "", "FALSE"}));
    PoolTemplate& f = *w.dialog(0);
    struct Case {
        const char* control;
        const char* property;
        const char* designed;
        const char* written; // nullptr: the write is refused
        const char* after;
    };
    // The cases run in order on shared controls, so each case sees the earlier writes. chk reads
    // False in the second case because the first wrote it, and the lower-case name reaches the
    // same property. Position 70 reads back as 50 because it exceeds Max, which is only raised in
    // the next case.
    const Case cases[] = {
        {"chk", "Checked", "True", "False", "False"},
        {"chk", "checked", "False", "maybe", "False"},
        {"btn", "Enabled", "False", "True", "True"},
        {"btn", "Caption", "Go", "Run", "Run"},
        {"edt", "Text", "abc", "abcd", "abcd"},
        {"edt", "MaxLength", "4", "x", "4"},
        {"lbl", "Visible", "False", "True", "True"},
        {"lbl", "Font.Style", "[fsBold]", "[fsItalic]", "[fsItalic]"},
        {"lbl", "Transparent", "True", "False", "False"}, // no Qt counterpart: kept as text
        {"cmb", "Items", "x\r\ny", "a\r\nb\r\nc", "a\r\nb\r\nc"},
        {"bar", "Position", "20", "70", "50"},
        {"bar", "Max", "50", "100", "100"},
    };
    // Each case reads the current value, writes, and reads again. A refused write, such as "maybe"
    // for a flag or "x" for a length, leaves the old value.
    for (const Case& c : cases) {
        DialogControl& control = Control(f, c.control);
        EXPECT_EQ(GetControlProperty(control, c.property).value_or("<none>"), QLatin1String(c.designed)) << c.control << "." << c.property;
        SetControlProperty(control, c.property, QLatin1String(c.written));
        EXPECT_EQ(GetControlProperty(control, c.property).value_or("<none>"), QLatin1String(c.after)) << c.control << "." << c.property;
    }
    // An unknown name reads as no value, and the write reports failure.
    EXPECT_FALSE(GetControlProperty(Control(f, "btn"), "NoSuchProperty"));
    EXPECT_FALSE(SetControlProperty(Control(f, "btn"), "NoSuchProperty", "1"));
}

TEST(DialogControls, LinksStayInsideTheDialogFolderAndRunNothing)
{
    QTemporaryDir dir;
    const QString folder = dir.path() + "/support/";
    QDir().mkpath(folder + "docs");
    // Empty files are enough, since the cases turn only on which names exist.
    for (const char* name : {"index.htm", "docs/next page.htm", "setup.exe", "ding.wav"}) {
        QFile f(folder + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    QFile outside(dir.path() + "/secret.htm");
    ASSERT_TRUE(outside.open(QIODevice::WriteOnly));
    // Links inside the folder that lead out of it, to a file and to a folder.
    ASSERT_TRUE(QFile::link(dir.path() + "/secret.htm", folder + "escape.htm"));
    ASSERT_TRUE(QFile::link(dir.path(), folder + "up"));
    const QString page = folder + "index.htm";
    using K = LinkTarget::Kind;
    struct Case {
        const char* link;
        K kind;
    };
    // Web and mail addresses keep their kinds whatever the case of the scheme. A page or sound
    // counts only when it resolves inside folder. Programs, other schemes, missing files, and
    // links that lead out of the folder are all ignored.
    const Case cases[] = {
        {"http://example.com/a", K::WebAddress},
        {"HTTPS://example.com/a", K::WebAddress},
        {"mailto:help@example.com", K::MailAddress},
        {"docs/next%20page.htm", K::Page},
        {"ding.wav", K::Sound},
        {"setup.exe /quiet", K::Ignore},      // a program is never started from a link
        {"../secret.htm", K::Ignore},          // outside the dialog folder
        {"file:///etc/passwd", K::Ignore},
        {"ftp://example.com/x", K::Ignore},
        {"missing.htm", K::Ignore},
        {"escape.htm", K::Ignore},
        {"up/secret.htm", K::Ignore},
    };
    for (const Case& c : cases)
        EXPECT_EQ(static_cast<int>(ResolveLink(QString::fromLatin1(c.link), page, folder).kind), static_cast<int>(c.kind)) << c.link;

    // A refresh target is resolved against the folder with %20 decoded and comes back as a
    // canonical path. Each target the link check rejects gives an empty string.
    EXPECT_EQ(MetaRefreshTarget("docs/next%20page.htm", folder), QFileInfo(folder + "docs/next page.htm").canonicalFilePath());
    EXPECT_TRUE(MetaRefreshTarget("../secret.htm", folder).isEmpty());
    EXPECT_TRUE(MetaRefreshTarget("file:///etc/passwd", folder).isEmpty());
    EXPECT_TRUE(MetaRefreshTarget("missing.htm", folder).isEmpty());
    EXPECT_TRUE(MetaRefreshTarget("escape.htm", folder).isEmpty());
}

// A page's pictures are read through the machine root's handle, whether named beside
// the page, by an absolute path below the root or as a file address: the one beside
// the page shows; one at a pipe, or (as root) behind a second account's link to a
// picture only root may read, is not read, and nothing waits for it.
TEST(DialogControls, HtmlPicturesShowOnlyRegularFilesReachedThroughTheRootsHandle)
{
    WizardRun w;
    w.addDialog("Page", R"(object Page: TPoolTemplate
  object htmInfo: THTMLViewer
    Tag = 1
  end
end
)");
    // Each picture is named three ways: beside the page, by absolute path, and as a file URL.
    const QString folder = w.supportNative();
    const QStringList names{"pic.png", "pipe.png", "planted/secret.png"};
    const auto formsOf = [&folder](const QString& name) {
        return QStringList{name, folder + name, QUrl::fromLocalFile(folder + name).toString()};
    };
    QString body = "<html><body><p>Pictures</p>";
    for (const QString& name : names)
        for (const QString& form : formsOf(name))
            body += "<img src=\"" + form.toHtmlEscaped() + "\">";
    w.addSupportFile("index.htm", (body + "</body></html>").toUtf8());
    QImage picture(3, 2, QImage::Format_RGB32);
    picture.fill(Qt::red);
    ASSERT_TRUE(picture.save(folder + "pic.png"));
    ASSERT_TRUE(makeFifo(folder + "pipe.png"));
    std::unique_ptr<tarn::testing::LocalUser> other;
    QTemporaryDir rootOnly;
    // The planted link gets the second account's ownership only when running as root. Without root
    // or without that account, its check is skipped below.
    if (::geteuid() == 0) {
        other = std::make_unique<tarn::testing::LocalUser>(QStringLiteral("pictures"));
        ASSERT_EQ(::chmod(QFile::encodeName(rootOnly.path()).constData(), 0700), 0);
        ASSERT_TRUE(picture.save(rootOnly.filePath("secret.png")));
        const QByteArray link = QFile::encodeName(folder + "planted");
        ASSERT_EQ(::symlink(QFile::encodeName(rootOnly.path()).constData(), link.constData()), 0);
        if (other->exists()) {
            ASSERT_EQ(::lchown(link.constData(), other->uid(), other->gid()), 0);
        }
    }
    w.load(Cmd("Display Dialog", {"Page", "RES", "TRUE"}));
    PrepareDialog(w.session(), "0");
    QTextDocument* page = static_cast<QTextBrowser*>(Control(*w.dialog(0), "htmInfo").widget())->document();
    ASSERT_TRUE(page->toPlainText().contains("Pictures"));
    page->size(); // laid out, as when shown: the pictures are loaded
    // Reads what the document holds for a picture address. A picture that was not read comes back
    // as a null image.
    const auto loaded = [page](const QString& form) {
        return qvariant_cast<QImage>(page->resource(QTextDocument::ImageResource, QUrl(form)));
    };
    for (const QString& form : formsOf("pic.png"))
        EXPECT_EQ(loaded(form).size(), QSize(3, 2)) << form.toStdString();
    // The pipe is never read. The test finishing at all shows that nothing blocked on it.
    for (const QString& form : formsOf("pipe.png"))
        EXPECT_TRUE(loaded(form).isNull()) << form.toStdString();
    if (other && other->exists()) {
        for (const QString& form : formsOf("planted/secret.png"))
            EXPECT_TRUE(loaded(form).isNull()) << form.toStdString();
    }
}

TEST(DialogControls, RichTextKeepsItsTextAndBasicFormatting)
{
    const QString html = RtfToHtml("{\\rtf1\\ansi{\\fonttbl{\\f0\\fswiss Arial;}}{\\colortbl;\\red0\\green0\\blue0;}"
                                   "\\f0 Plain \\b bold\\b0  \\i it\\i0\\par next\\line \\u8364?{\\*\\generator x;}}");
    EXPECT_EQ(html, QString::fromUtf8("Plain <b>bold</b> <i>it</i><br>next<br>\xE2\x82\xAC"));
}

TEST(MessageCommands, MessageBoxStoresTheAnswerAndTheTrayFollowsItsParameters)
{
    WizardRun w;
    tarn::ui::ScriptedAnswerer boxes;
    // The answerer expects this text and the caption as it reads after $T$ is expanded, and
    // answers No.
    boxes.expect("Disk is full", "Tarn setup", tarn::ui::Answer::No);
    const QString script = SetVar("ANSWER", "none") + Cmd("MessageBox", {"$T$ setup", "Disk is full", "2", "4", "ANSWER"})
        + Cmd("System Tray", {"true", "true", "", ""});
    w.load(SetVar("T", "Tarn") + script);
    ASSERT_EQ(w.run(), ScriptOutcome::Finished) << w.ctx.lastScriptError.toStdString();
    // The answer is stored in upper case.
    EXPECT_EQ(w.value("ANSWER"), "NO");
    EXPECT_FALSE(w.session().minimisedToTray); // lower-case "true" is no
    boxes.verify();

    WizardRun silent;
    silent.load(script);
    // Run this way, no box is shown and ANSWER keeps its earlier value.
    ASSERT_EQ(silent.run(script, true), ScriptOutcome::Finished);
    EXPECT_EQ(silent.value("ANSWER"), "none");

    WizardRun bad;
    // A non-numeric argument where a number is expected is a runtime script error.
    ASSERT_EQ(bad.run(Cmd("MessageBox", {"c", "t", "warn", "0", ""}), true), ScriptOutcome::ScriptError);
    EXPECT_TRUE(bad.ctx.lastScriptError.startsWith("Runtime error in setup script:")) << bad.ctx.lastScriptError.toStdString();
}

TEST(DialogTexts, DesignTextsAreRecordedOnceAndTranslatedFromTheTables)
{
    DialogTextTable table;
    Translations tables;
    // map, keys and lines run in parallel. Only the second entry matches Welcome.dfm and lblTitle,
    // without regard to case.
    tables.map = {"Other.dfm", "welcome.DFM"};
    tables.keys = {"lblTitle", "LBLTITLE"};
    tables.lines = {"wrong dialog", "Willkommen"};
    table.RememberDialogText("Welcome.dfm", "lblTitle", "Welcome", nullptr);
    // The second record for the same key is ignored, so the first design text stays.
    table.RememberDialogText("Welcome.dfm", "lblTitle", "Changed at run time", nullptr);
    EXPECT_EQ(table.GetDialogText("WELCOME.DFM", "LBLTITLE"), "Welcome");
    EXPECT_EQ(table.GetTranslatedDialogText("Welcome.dfm", "lblTitle", tables), "Willkommen");
    // A key with no recorded text translates to an empty string.
    EXPECT_EQ(table.GetTranslatedDialogText("Welcome.dfm", "lblOther", tables), "");
    // An empty design text is recorded again each time; look-ups find the first record.
    table.RememberDialogText("Welcome.dfm", "lblEmpty", "", nullptr);
    table.RememberDialogText("Welcome.dfm", "lblEmpty", "", nullptr);
    // Three entries: lblTitle once plus both empty records.
    EXPECT_EQ(table.size(), 3);
    // With a translation active, a translated text is what gets recorded.
    table.RememberDialogText("Welcome.dfm", "LBLTITLE2", "Title", &tables);
    // The tables have no line for LBLTITLE2, so its own text is recorded, and a lookup in another
    // case still finds it.
    EXPECT_EQ(table.GetDialogText("Welcome.dfm", "lblTitle2"), "Title");
    // Each doubled backslash becomes one, and a leading four become the two of a network path.
    EXPECT_EQ(CollapseBackslashes("C:\\\\a\\\\b"), "C:\\a\\b");
    EXPECT_EQ(CollapseBackslashes("\\\\\\\\server\\\\share"), "\\\\server\\share");
}
