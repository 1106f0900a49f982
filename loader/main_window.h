/*
 * Declares the window that is both the Qt main window and the LoaderView of its own
 * LoaderController, so the two refer to each other for the window's lifetime. Widget and action
 * pointers are public and null until the constructor builds them.
 */
#pragma once
// The loader's main window " Quill Runner": it binds its widgets to
// LoaderController and shows what the controller asks for.
#include "loader/loader_context.h"
#include "loader/loader_controller.h"
#include "loader/loader_view.h"
#include "loader/port_dialog_controller.h"

#include <QMainWindow>
#include <QPointer>

#include <functional>

class QAction;
class QLabel;
class QListWidget;
class QPushButton;

namespace tarn::loader {

class C_Config;
class frmProgress;

class MDI_ORVA : public QMainWindow, public LoaderView {
    Q_OBJECT
public:
    using FileChooser = std::function<QString(const QString& filter, const QString& initialFolder)>;

    MDI_ORVA(LoaderContext& context, const QString& programFolder, QWidget* parent = nullptr);
    ~MDI_ORVA() override;

    // Gives tests and other code the same controller that the window's buttons and menus drive.
    LoaderController& controller() { return controller_; }
    // Replaces the Open dialog (tests answer it themselves).
    void setFileChooser(FileChooser chooser) { chooser_ = std::move(chooser); }
    // Null until showPortDialog first runs, and null again once the dialog is destroyed.
    C_Config* portDialog() const;

    // LoaderView
    void showStatus(const QString& text) override;
    void clearList(InfoList list) override;
    void addListItem(InfoList list, const QString& text) override;
    void setControlEnabled(LoaderControl control, bool enabled) override;
    void moveToTwips(const QPointF& topLeft) override;
    void showPortDialog() override;
    void showUpgradeDisplay() override;
    void openProgress(const QString& fileName, qint64 length, int maximum) override;
    void setProgress(int value) override;
    void closeProgress() override;
    QString chooseFile(const QString& filter, const QString& initialFolder) override;
    void quit() override;

    // Owned through Qt's parent chain, not deleted by this class.
    QListWidget* lstCurrentInfo = nullptr;
    QListWidget* lstNewInfo = nullptr;
    QPushButton* cmdGetInfo = nullptr;
    QPushButton* cmdStartTransfer = nullptr;
    QLabel* picMessage = nullptr;
    QAction* mnuOpenUpgradeFile = nullptr;
    QAction* mnuViewUpgradeFile = nullptr;
    QAction* mnuFileStart = nullptr;
    QAction* mnuFileExit = nullptr;
    QAction* mnuCommConfig = nullptr;
    QAction* mnuHelpContents = nullptr;
    QAction* mnuHelpAbout = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildMenus();
    QListWidget* listOf(InfoList list) const;

    LoaderContext& context_;
    // Declared after context_ because it is built from it and from *this; members are initialised
    // in this order.
    LoaderController controller_;
    PortDialogController portController_;
    FileChooser chooser_;
    // A QPointer, so a dialog destroyed elsewhere reads as null instead of a dangling pointer.
    QPointer<C_Config> portDialog_;
    QPointer<frmProgress> progress_;
};

} // namespace tarn::loader
