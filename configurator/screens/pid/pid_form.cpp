/*
 * Builds the PID dialog's widgets in code and implements the view interface that PidFormController
 * drives. User signals are forwarded to the controller, and the controller writes back through the
 * view methods. The controller is built in the initializer list with *this as its view, before any
 * widget exists. For that reason its constructor only stores references, and ShowPidWindow calls
 * Load once construction is done. Key presses in the four editable combos pass through a numeric
 * filter that uses the link state's decimal separator.
 */
#include "configurator/screens/pid/pid_form.h"

#include "configurator/screens/editing_rules.h"
#include "configurator/screens/pid/pid_list_heading.h"
#include "platform/ui/form_style.h"

#include <QComboBox>
#include <QFont>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace tarn::screens::pid {

namespace {

// NoInsert keeps a typed text out of the drop-down list, so the list holds only the entries the
// controller sets.
QComboBox* EditableCombo(QWidget* parent)
{
    auto* combo = new QComboBox(parent);
    combo->setEditable(true);
    combo->setInsertPolicy(QComboBox::NoInsert);
    return combo;
}

} // namespace

// state_ is declared before controller_, so it is set up first.
PidForm::PidForm(tarn::link::LinkState& state, PidFormHost& host, QWidget* parent)
    : QDialog(parent), state_(state), controller_(state, *this, host)
{
    setWindowTitle(PidWindowCaption);
    tarn::ui::UseFormFont(*this);
    setModal(true);

    frmInputData = new QGroupBox(QStringLiteral("Input Data"), this);
    auto* input = new QGridLayout(frmInputData);
    input->addWidget(new QLabel(QStringLiteral("Generator Information"), frmInputData), 0, 0);
    txtGenName = new QLineEdit(frmInputData);
    input->addWidget(txtGenName, 0, 1);
    input->addWidget(new QLabel(QStringLiteral("Generator Frequency      (Hertz)"), frmInputData), 1, 0);
    cboGenFrequency = EditableCombo(frmInputData);
    input->addWidget(cboGenFrequency, 1, 1);
    input->addWidget(new QLabel(QStringLiteral("    Generator Time Constant  T'do (Seconds)"), frmInputData), 2, 0);
    cboGenTimeConst = EditableCombo(frmInputData);
    input->addWidget(cboGenTimeConst, 2, 1);
    input->addWidget(new QLabel(QStringLiteral("      Exciter   Time Constant  Texc (Seconds)"), frmInputData), 3, 0);
    cboExciterTimeConst = EditableCombo(frmInputData);
    input->addWidget(cboExciterTimeConst, 3, 1);

    frmOutputData = new QGroupBox(QStringLiteral("Output Data"), this);
    auto* output = new QGridLayout(frmOutputData);
    // The label order fixes what the gain indexes mean: 0 = KP, 1 = KI, 2 = KD, 3 = Kg. The
    // controller depends on this order.
    const char* gainLabels[] = {"Gain KP (KP)", "Gain KI (KI)", "Gain KD (KD)", "Loop Gain (Kg)"};
    for (int k = 0; k < 4; ++k) {
        output->addWidget(new QLabel(QString::fromLatin1(gainLabels[k]), frmOutputData), k, 0);
        txtGainPID[static_cast<std::size_t>(k)] = new QLineEdit(frmOutputData);
        output->addWidget(txtGainPID[static_cast<std::size_t>(k)], k, 1);
    }
    output->addWidget(new QLabel(QStringLiteral("STAB"), frmOutputData), 4, 0);
    cboStability = EditableCombo(frmOutputData);
    output->addWidget(cboStability, 4, 1);

    auto* listFrame = new QGroupBox(QStringLiteral("PID List"), this);
    auto* list = new QVBoxLayout(listFrame);
    cboPIDList = new QComboBox(listFrame);
    // Records are laid out in character columns: only a fixed-pitch font keeps them.
    cboPIDList->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    lblPIDListColumns = new PidListColumnHeading(cboPIDList, listFrame);
    list->addWidget(lblPIDListColumns);
    list->addWidget(cboPIDList);
    auto* buttons = new QHBoxLayout;
    cmdAddToPIDList = new QPushButton(QStringLiteral("Add to PID List"), listFrame);
    cmdGetFromPIDList = new QPushButton(QStringLiteral("Get from a List"), listFrame);
    cmdRemoveRecord = new QPushButton(QStringLiteral("Remove Record"), listFrame);
    cmdUpdateGain = new QPushButton(QStringLiteral("Update Setting Screen"), listFrame);
    for (QPushButton* button : {cmdAddToPIDList, cmdGetFromPIDList, cmdRemoveRecord, cmdUpdateGain}) {
        // With auto-default off, pressing Enter in a box does not press one of these buttons and
        // run its action.
        button->setAutoDefault(false);
        buttons->addWidget(button);
    }
    list->addLayout(buttons);

    auto* top = new QHBoxLayout;
    top->addWidget(frmInputData);
    top->addWidget(frmOutputData);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(listFrame);

    // The generator name box is left out, so it takes any text.
    for (QComboBox* combo : {cboGenFrequency, cboGenTimeConst, cboExciterTimeConst, cboStability})
        combo->lineEdit()->installEventFilter(this);

    // Only the user's own edit of T'do rebuilds the Texc list; texts set from code do not.
    connect(cboGenTimeConst->lineEdit(), &QLineEdit::textEdited, this, [this] { controller_.GenTimeConstEdited(); });
    // activated is emitted only when the user picks an entry, so filling the lists from code
    // starts no calculation.
    connect(cboGenFrequency, &QComboBox::activated, this,
            [this] { controller_.InputEntryChosen(PidControl::GenFrequency); });
    // A T'do chosen from its list is the user's edit as much as a typed one: the Texc list
    // follows it before the choice's own calculation.
    connect(cboGenTimeConst, &QComboBox::activated, this, [this] {
        // GenTimeConstEdited writes the default Texc into its box, so InputEntryChosen then reads
        // that new Texc.
        controller_.GenTimeConstEdited();
        controller_.InputEntryChosen(PidControl::GenTimeConst);
    });
    connect(cboExciterTimeConst, &QComboBox::activated, this,
            [this] { controller_.InputEntryChosen(PidControl::ExciterTimeConst); });
    connect(cmdAddToPIDList, &QPushButton::clicked, this, [this] { controller_.AddToPidList(); });
    connect(cmdGetFromPIDList, &QPushButton::clicked, this, [this] { controller_.GetFromPidList(); });
    connect(cmdRemoveRecord, &QPushButton::clicked, this, [this] { controller_.RemoveRecord(); });
    connect(cmdUpdateGain, &QPushButton::clicked, this, [this] { controller_.UpdateSettingScreen(); });
}

// A printable key that FilterNumericKey refuses is swallowed by returning true, so the character
// never reaches the box. Only key presses are filtered.
bool PidForm::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const QString text = key->text();
        // Keys without a character (arrows, Tab, Enter) are the box's own business.
        if (!text.isEmpty() && text.at(0).isPrint()) {
            // Only the first character of the key's text is checked.
            int code = text.at(0).unicode();
            if (!FilterNumericKey(code, state_.DecimalSeparator))
                return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// There is no combo for the generator name, so nullptr comes back. ControlText and SetControlText
// handle GenName before calling this, and SetControlEntries checks for null.
QComboBox* PidForm::Combo(PidControl control) const
{
    switch (control) {
    case PidControl::GenFrequency:
        return cboGenFrequency;
    case PidControl::GenTimeConst:
        return cboGenTimeConst;
    case PidControl::ExciterTimeConst:
        return cboExciterTimeConst;
    case PidControl::Stability:
        return cboStability;
    case PidControl::GenName:
        break;
    }
    return nullptr;
}

QString PidForm::ControlText(PidControl control) const
{
    if (control == PidControl::GenName)
        return txtGenName->text();
    // In an editable combo, currentText is the text in the edit line, so a typed value is read
    // even if it is not in the list.
    return Combo(control)->currentText();
}

void PidForm::SetControlText(PidControl control, const QString& text)
{
    if (control == PidControl::GenName)
        txtGenName->setText(text);
    else
        Combo(control)->setEditText(text);
}

void PidForm::SetControlEntries(PidControl control, const QStringList& entries)
{
    QComboBox* combo = Combo(control);
    if (!combo)
        return;
    // Refilling the list leaves the text the user sees alone.
    const QString text = combo->currentText();
    // The blocker keeps clear and addItems from emitting the combo's change signals while the list
    // is refilled.
    const QSignalBlocker block(combo);
    combo->clear();
    combo->addItems(entries);
    // clear also empties the edit text, so the saved text is put back here.
    combo->setEditText(text);
}

// Colours are set in both the normal and the Disabled palette groups so they hold either way. When
// disabled, the background is black under black text, so the box's contents do not show.
void PidForm::SetExciterTimeConstEnabled(bool enabled)
{
    cboExciterTimeConst->setEnabled(enabled);
    QPalette palette = cboExciterTimeConst->palette();
    const QColor background = enabled ? QColor(Qt::white) : QColor(Qt::black);
    palette.setColor(QPalette::Base, background);
    palette.setColor(QPalette::Text, Qt::black);
    palette.setColor(QPalette::Disabled, QPalette::Base, background);
    palette.setColor(QPalette::Disabled, QPalette::Text, Qt::black);
    cboExciterTimeConst->setPalette(palette);
}

QString PidForm::GainText(int index) const
{
    // at throws for an index outside 0 to 3.
    return txtGainPID.at(static_cast<std::size_t>(index))->text();
}

void PidForm::SetGainText(int index, const QString& text)
{
    txtGainPID.at(static_cast<std::size_t>(index))->setText(text);
}

void PidForm::SetFrameCaptions(const QString& input, const QString& output)
{
    frmInputData->setTitle(input);
    frmOutputData->setTitle(output);
}

void PidForm::SetPidListEntries(const QStringList& entries, int selected)
{
    // Refilling emits no signals, and the selection is then set from the controller's index.
    const QSignalBlocker block(cboPIDList);
    cboPIDList->clear();
    cboPIDList->addItems(entries);
    cboPIDList->setCurrentIndex(selected);
}

int PidForm::SelectedPidEntry() const
{
    return cboPIDList->currentIndex();
}

void PidForm::CloseWindow()
{
    // accept makes exec return Accepted, and that is what ShowPidWindow reports as true. Closing
    // the window another way rejects it.
    accept();
}

bool ShowPidWindow(tarn::link::LinkState& state, PidFormHost& host, QWidget* parent)
{
    PidForm form(state, host, parent);
    // Load runs before exec, so the boxes are filled, and any message about reading the list file
    // shows before the window appears.
    form.Controller().Load();
    return form.exec() == QDialog::Accepted;
}

} // namespace tarn::screens::pid
