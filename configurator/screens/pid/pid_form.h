// The PID window: the gain calculator on the left, the PID list below it. A thin Qt form
// over PidFormController.
#pragma once

#include "configurator/screens/pid/pid_form_controller.h"
#include "configurator/screens/pid/pid_form_view.h"

#include <QDialog>

#include <array>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace tarn::screens::pid {

class PidForm : public QDialog, public PidFormView {
    Q_OBJECT
public:
    PidForm(tarn::link::LinkState& state, PidFormHost& host, QWidget* parent = nullptr);

    PidFormController& Controller() { return controller_; }

    QString ControlText(PidControl control) const override;
    void SetControlText(PidControl control, const QString& text) override;
    void SetControlEntries(PidControl control, const QStringList& entries) override;
    void SetExciterTimeConstEnabled(bool enabled) override;
    QString GainText(int index) const override;
    void SetGainText(int index, const QString& text) override;
    void SetFrameCaptions(const QString& input, const QString& output) override;
    void SetPidListEntries(const QStringList& entries, int selected) override;
    int SelectedPidEntry() const override;
    void CloseWindow() override;

    // The controls by their names, for tests.
    QLineEdit* txtGenName = nullptr;
    QComboBox* cboGenFrequency = nullptr;
    QComboBox* cboGenTimeConst = nullptr;
    QComboBox* cboExciterTimeConst = nullptr;
    QComboBox* cboStability = nullptr;
    std::array<QLineEdit*, 4> txtGainPID{};
    QGroupBox* frmInputData = nullptr;
    QGroupBox* frmOutputData = nullptr;
    QLabel* lblPIDListColumns = nullptr;
    QComboBox* cboPIDList = nullptr;
    QPushButton* cmdAddToPIDList = nullptr;
    QPushButton* cmdGetFromPIDList = nullptr;
    QPushButton* cmdRemoveRecord = nullptr;
    QPushButton* cmdUpdateGain = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QComboBox* Combo(PidControl control) const;

    tarn::link::LinkState& state_;
    PidFormController controller_;
};

// Shows the PID window modally from the main window's PID button. True when it closed
// through "Update Setting Screen".
bool ShowPidWindow(tarn::link::LinkState& state, PidFormHost& host, QWidget* parent);

} // namespace tarn::screens::pid
