// One control of a wizard dialog as its design file describes it: the design-time
// class and name, the Qt widget that stands in for it, its Tag and Hint, the event
// handlers attached to it, and the properties that Qt has no counterpart for, kept as
// text so that dialog rules can read and write them by name.
#pragma once

#include <QHash>
#include <QMap>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

namespace tarn::setup::dialogs {

class PoolTemplate;

// The design-time classes a design file may use.
enum class ControlClass {
    Label, Edit, Memo, Button, CheckBox, RadioButton, ListBox, ComboBox, GroupBox, Panel,
    BitBtn, SpeedButton, MaskEdit, Image, Shape, Bevel, StaticText, Gauge, PageControl,
    TabSheet, RichEdit, TrackBar, ProgressBar, UpDown, Animate, CheckListBox, TreeView,
    HtmlViewer, FileListBox, DirectoryListBox, DriveComboBox, FilterComboBox, ShellTree,
    ShellList, ShellCombo, FlashFrame, FormShape, BmpButton, VistaGlass,
    Form, // the dialog itself
};

// The class for a design-time class name (exact case), nullopt for one no dialog may use.
std::optional<ControlClass> ControlClassFromName(const QString& className);

// Events a control can raise towards the form's handlers.
inline const QString kOnClick = QStringLiteral("OnClick");
inline const QString kOnChange = QStringLiteral("OnChange");
inline const QString kOnMouseUp = QStringLiteral("OnMouseUp");
inline const QString kOnKeyUp = QStringLiteral("OnKeyUp");
inline const QString kOnClickCheck = QStringLiteral("OnClickCheck");
inline const QString kOnMetaRefresh = QStringLiteral("OnMetaRefresh");
inline const QString kOnHotSpotClick = QStringLiteral("OnHotSpotClick");

class DialogControl {
public:
    DialogControl(PoolTemplate* form, ControlClass cls, QString className, QString name, QWidget* widget,
                  DialogControl* parent);

    PoolTemplate* form() const { return m_form; }
    ControlClass cls() const { return m_class; }
    bool is(ControlClass c) const { return m_class == c; }
    const QString& className() const { return m_className; }
    const QString& name() const { return m_name; }
    QWidget* widget() const { return m_widget.data(); }
    DialogControl* parentControl() const { return m_parent; }
    // True when the control lies directly on the dialog.
    bool onDialog() const { return m_parent == nullptr; }

    int tag = 0;
    QString hint;
    int tabOrder = -1;
    // event -> handler name ("OnClick" -> "Button1Click")
    QHash<QString, QString> handlers;
    // Properties without a Qt counterpart: upper-case name -> (name as written, text).
    QMap<QString, std::pair<QString, QString>> extra;
    // Property state the widgets do not keep themselves.
    QString directory;   // folder controls: the folder shown (Windows form)
    QString fileName;    // file list: the selected file (Windows form)
    QString movieFile;   // Flash frame: the movie loaded, native path
    int maxLength = 0;
    bool autoSize = false, autoScale = true, loop = false, autoRegisterFlash = true;
    int glass[4] = {0, 0, 0, 0};
    bool glassEnabled = false, sheetOfGlass = false;

    QString handler(const QString& event) const { return handlers.value(event); }

private:
    PoolTemplate* m_form;
    ControlClass m_class;
    QString m_className;
    QString m_name;
    QPointer<QWidget> m_widget;
    DialogControl* m_parent;
};

} // namespace tarn::setup::dialogs
