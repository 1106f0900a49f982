// The run-time wizard dialog: a window built from a design file, holding its controls
// in creation order, the fields the handlers and the dialog manager share (result,
// custom result, close permission, rules, selected feature) and its two timers.
#pragma once

#include "setup/dialogs/dialog_control.h"
#include "setup/forms/form_object.h"

#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <memory>
#include <vector>

namespace tarn::setup::dialogs {

class WizardSession;

// What an event carries besides its control.
struct EventArgs {
    Qt::MouseButton button = Qt::NoButton;
    QPoint position;            // mouse position in the control
    int key = 0;                // virtual key for key-up
    QString link;               // hot-spot click and meta refresh
    int delaySeconds = 0;       // meta refresh
    bool selectionChange = true; // shell list: the change was one of selection
};

class PoolTemplate : public QWidget {
    Q_OBJECT
public:
    explicit PoolTemplate(WizardSession& session);
    ~PoolTemplate() override;

    // Builds the dialog from a design file read into memory. Properties that cannot
    // be applied are skipped; an unknown control class refuses the whole file.
    static std::unique_ptr<PoolTemplate> FromForm(WizardSession& session, const forms::FormObject& root,
                                                  const QString& designFileName, QString* error);

    WizardSession& session() { return m_session; }
    // The dialog itself, as a control of class Form (its Caption, Hint, Tag, ...).
    DialogControl& self() { return *m_self; }
    // The controls in creation order, without the dialog itself.
    const std::vector<std::unique_ptr<DialogControl>>& controls() const { return m_controls; }
    // The first control of that name, ignoring case; null when there is none.
    DialogControl* findControl(const QString& name) const;
    DialogControl* controlOf(const QWidget* widget) const;

    // Raises an event of a control: runs the handler attached to it, if any.
    void fire(DialogControl& control, const QString& event, const EventArgs& args = {});

    qintptr windowHandle() { return static_cast<qintptr>(winId()); }

    // Fields of the dialog.
    int result = 0;
    QString customResult;
    bool closePermission = false;
    QStringList ruleLines;
    QString selectedFeature;
    QString recordedTarget; // target memory of the last showing
    QString missingTail;
    QTimer timer1;
    QTimer metaTimer;

    DialogControl* addControl(std::unique_ptr<DialogControl> control);

    // Gives the window the frame its border style asks for (window_frame.h); a fixed
    // frame keeps the dialog at its designed size.
    void applyFrame();
    // The dialog's designed client size, also when its frame is fixed.
    void setDesignedSize(const QSize& size);

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    WizardSession& m_session;
    std::unique_ptr<DialogControl> m_self;
    std::vector<std::unique_ptr<DialogControl>> m_controls;
};

} // namespace tarn::setup::dialogs
