/*
 * Shows a Windows-style path in a dialog's folder and file controls and reads the user's choice
 * back as such a path. ShowFolder records the folder in the control's directory and fills the
 * widget according to the control's class. SelectFile, ListAgain and SelectedPath build on that
 * recorded directory. The path helpers convert Windows paths to native paths for existence checks
 * and walk up to the deepest folder that exists.
 */
#include "setup/dialogs/folder_controls.h"

#include "platform/paths/native_files.h"
#include "platform/paths/paths.h"
#include "setup/dialogs/folder_listing.h"
#include "setup/dialogs/folder_tree_model.h"

#include <QComboBox>
#include <QListWidget>
#include <QSignalBlocker>
#include <QTreeView>

namespace tarn::setup::dialogs {

namespace {

QString withBackslash(const QString& path)
{
    return path.endsWith(u'\\') ? path : path + u'\\';
}

} // namespace

bool IsFolderControl(ControlClass cls)
{
    switch (cls) {
    case ControlClass::FileListBox:
    case ControlClass::DirectoryListBox:
    case ControlClass::DriveComboBox:
    case ControlClass::ShellTree:
    case ControlClass::ShellList:
    case ControlClass::ShellCombo:
        return true;
    default:
        return false;
    }
}

bool WindowsFolderExists(const QString& windowsPath)
{
    // An empty path is never a folder; any other path is tested after conversion to a native path.
    return !windowsPath.isEmpty() && tarn::paths::IsFolderAt(tarn::paths::toNative(windowsPath));
}

bool WindowsFileExists(const QString& windowsPath)
{
    return !windowsPath.isEmpty() && tarn::paths::EntryAt(tarn::paths::toNative(windowsPath)).has_value();
}

QString ParentFolder(const QString& windowsPath)
{
    QString p = windowsPath;
    if (p.endsWith(u'\\'))
        p.chop(1);
    const qsizetype cut = std::max(p.lastIndexOf(u'\\'), p.lastIndexOf(u':'));
    return withBackslash(p.left(cut + 1).endsWith(u'\\') ? p.left(cut) : p.left(cut + 1));
}

QString DeepestExistingFolder(const QString& windowsPath)
{
    QString t = windowsPath;
    while (!t.isEmpty() && !WindowsFolderExists(t)) {
        const QString parent = ParentFolder(t);
        // Stops at the top. A parent equal to the path itself, or a bare backslash, means nothing
        // above exists, so the result is empty.
        if (parent == t || parent == u"\\")
            return {};
        t = parent;
    }
    return t;
}

void ShowFolder(DialogControl& c, const QString& windowsFolder)
{
    // The folder is recorded before listing, so ListAgain and SelectedPath use it whatever the
    // listing finds.
    c.directory = windowsFolder;
    const QString native = tarn::paths::toNative(windowsFolder);
    QWidget* w = c.widget();
    switch (c.cls()) {
    case ControlClass::FileListBox: {
        auto* list = static_cast<QListWidget*>(w);
        const QSignalBlocker block(list);
        list->clear();
        for (const FolderEntry& entry : FolderEntries(native, ListedEntries::Files))
            list->addItem(entry.name);
        break;
    }
    case ControlClass::DirectoryListBox:
    case ControlClass::ShellTree:
    case ControlClass::ShellList: {
        auto* view = static_cast<QTreeView*>(w);
        auto* model = static_cast<FolderTreeModel*>(view->model());
        const QSignalBlocker block(view->selectionModel());
        // A shell list shows the folder's own contents. The tree kinds show the whole machine and
        // select the folder within it.
        if (c.is(ControlClass::ShellList)) {
            model->ShowTopFolder(native);
        } else {
            model->ShowTopFolder(tarn::paths::machineRoot());
            const QModelIndex index = model->IndexOfPath(native);
            view->setCurrentIndex(index);
            view->scrollTo(index);
        }
        break;
    }
    case ControlClass::DriveComboBox: {
        auto* combo = static_cast<QComboBox*>(w);
        // Only the drive letter is shown, lower-cased and followed by a colon: D:\Data becomes d:.
        const QString drive = windowsFolder.left(1).toLower() + u':';
        if (combo->findText(drive) < 0)
            combo->addItem(drive);
        combo->setCurrentIndex(combo->findText(drive));
        break;
    }
    case ControlClass::ShellCombo: {
        auto* combo = static_cast<QComboBox*>(w);
        if (combo->findText(windowsFolder) < 0)
            combo->addItem(windowsFolder);
        combo->setCurrentIndex(combo->findText(windowsFolder));
        break;
    }
    default:
        break;
    }
}

void SelectFile(DialogControl& c, const QString& windowsFile)
{
    if (!c.is(ControlClass::FileListBox))
        return;
    // For C:\A\f.txt the folder is C:\A\; when the path is itself a folder, that folder's contents
    // are listed instead.
    QString folder = windowsFile.left(windowsFile.lastIndexOf(u'\\') + 1);
    if (WindowsFolderExists(windowsFile))
        folder = withBackslash(windowsFile);
    ShowFolder(c, folder);
    c.fileName = windowsFile;
    auto* list = static_cast<QListWidget*>(c.widget());
    const QString name = windowsFile.mid(windowsFile.lastIndexOf(u'\\') + 1);
    // MatchFixedString compares without regard to case, as Windows names do.
    const auto found = list->findItems(name, Qt::MatchFixedString);
    if (!found.isEmpty())
        list->setCurrentItem(found.first());
}

void ListAgain(DialogControl& c)
{
    switch (c.cls()) {
    case ControlClass::DirectoryListBox:
    case ControlClass::ShellTree:
    case ControlClass::ShellList:
        // The tree kinds reread every listed folder through the model.
        static_cast<FolderTreeModel*>(static_cast<QTreeView*>(c.widget())->model())->ListAllAgain();
        break;
    case ControlClass::FileListBox: {
        if (c.directory.isEmpty())
            break;
        auto* list = static_cast<QListWidget*>(c.widget());
        // The selected name is kept by its text and chosen again after the refill, if that file is
        // still there.
        const QString selected = list->currentItem() ? list->currentItem()->text() : QString();
        ShowFolder(c, c.directory);
        const QSignalBlocker block(list);
        const auto found = list->findItems(selected, Qt::MatchFixedString);
        if (!selected.isEmpty() && !found.isEmpty())
            list->setCurrentItem(found.first());
        break;
    }
    default:
        break;
    }
}

QString SelectedPath(const DialogControl& c)
{
    QWidget* w = c.widget();
    switch (c.cls()) {
    case ControlClass::DirectoryListBox:
    case ControlClass::ShellTree:
    case ControlClass::ShellList: {
        auto* view = static_cast<QTreeView*>(w);
        const auto* model = static_cast<const FolderTreeModel*>(view->model());
        const QModelIndex index = view->currentIndex();
        // With nothing selected, the recorded directory is returned.
        if (!index.isValid())
            return c.directory;
        return tarn::paths::toWindows(model->NativePathOf(index));
    }
    case ControlClass::FileListBox: {
        auto* list = static_cast<QListWidget*>(w);
        if (!list->currentItem())
            return {};
        // The file name is appended to the directory with exactly one backslash between them.
        return withBackslash(c.directory) + list->currentItem()->text();
    }
    case ControlClass::ShellCombo:
        return static_cast<QComboBox*>(w)->currentText();
    case ControlClass::DriveComboBox:
        // Only the drive letter, without the colon.
        return static_cast<QComboBox*>(w)->currentText().left(1);
    default:
        return {};
    }
}

} // namespace tarn::setup::dialogs
