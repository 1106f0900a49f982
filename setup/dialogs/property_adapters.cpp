/*
 * Maps named, textual dialog properties onto the Qt widgets behind each DialogControl and back.
 * Each accessor first tests the control's class (caption classes, text classes, lists, combos,
 * memos, bars) and then casts the widget to the Qt type that group is built on, so a class placed
 * in the wrong group would be cast to the wrong widget type. GetControlProperty and
 * SetControlProperty compare upper-cased names and fall back to the control's extra map for names
 * they don't handle. ApplyDesignProperty sends design-file values through SetControlProperty and
 * stores whatever it rejects in that map, so later reads still find the value.
 */
#include "setup/dialogs/property_adapters.h"

#include "setup/dialogs/folder_controls.h"
#include "setup/dialogs/pool_template.h"
#include "setup/dialogs/vista_glass.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>
#include <QTextEdit>
#include <QTreeWidget>

namespace tarn::setup::dialogs {

namespace {

using C = ControlClass;

// These are the spellings boolText writes; textBool accepts them in any letter case.
const QString kTrue = QStringLiteral("True");
const QString kFalse = QStringLiteral("False");

QString boolText(bool b)
{
    return b ? kTrue : kFalse;
}

// Gives nullopt for any other text rather than false, so callers can report a failed conversion
// instead of clearing a flag; "yes" or "1" are both rejected.
std::optional<bool> textBool(const QString& t)
{
    if (t.compare(kTrue, Qt::CaseInsensitive) == 0)
        return true;
    if (t.compare(kFalse, Qt::CaseInsensitive) == 0)
        return false;
    return std::nullopt;
}

// Whitespace around the number is trimmed first, so " 12 " gives 12; empty or non-numeric text
// gives nullopt.
std::optional<int> textInt(const QString& t)
{
    bool ok = false;
    const int v = t.trimmed().toInt(&ok);
    return ok ? std::optional<int>(v) : std::nullopt;
}

// These classes expose Caption. ControlText and SetControlText test this before hasText, so a
// class listed here is always treated through its caption.
bool hasCaption(C c)
{
    switch (c) {
    case C::Label: case C::StaticText: case C::Button: case C::BitBtn: case C::SpeedButton: case C::BmpButton:
    case C::CheckBox: case C::RadioButton: case C::GroupBox: case C::Panel: case C::TabSheet: case C::FlashFrame:
    case C::Form: case C::FormShape:
        return true;
    default:
        return false;
    }
}

// These classes expose Text. textOf and setText cast every class here other than the edits, memo
// and rich edit to QComboBox, so a new class added to this list needs its own case there.
bool hasText(C c)
{
    switch (c) {
    case C::Edit: case C::MaskEdit: case C::Memo: case C::RichEdit: case C::ComboBox: case C::FilterComboBox:
    case C::DriveComboBox: case C::ShellCombo:
        return true;
    default:
        return false;
    }
}

bool isCombo(C c)
{
    return c == C::ComboBox || c == C::FilterComboBox || c == C::DriveComboBox || c == C::ShellCombo;
}

// Every list class is cast to QListWidget by the item and ItemIndex accessors.
bool isList(C c)
{
    return c == C::ListBox || c == C::CheckListBox || c == C::FileListBox;
}

// Reads the caption from whatever widget slot displays it. Classes with no visible caption slot
// keep it in the dynamic property tarnCaption.
QString captionOf(const DialogControl& c)
{
    QWidget* w = c.widget();
    switch (c.cls()) {
    case C::Form:
        return w->windowTitle();
    case C::Label: case C::StaticText: case C::FlashFrame:
        return static_cast<QLabel*>(w)->text();
    case C::Button: case C::BitBtn: case C::SpeedButton: case C::BmpButton: case C::CheckBox: case C::RadioButton:
        return static_cast<QAbstractButton*>(w)->text();
    case C::GroupBox:
        return static_cast<QGroupBox*>(w)->title();
    case C::TabSheet: {
        // A tab page sits inside the QTabWidget's internal stack, so the tab widget is its
        // grandparent. When the page is not found there, the stored tarnCaption is returned
        // instead.
        auto* tabs = qobject_cast<QTabWidget*>(w->parentWidget() ? w->parentWidget()->parentWidget() : nullptr);
        if (tabs && tabs->indexOf(w) >= 0)
            return tabs->tabText(tabs->indexOf(w));
        return w->property("tarnCaption").toString();
    }
    default:
        return w->property("tarnCaption").toString();
    }
}

void setCaption(DialogControl& c, const QString& text)
{
    QWidget* w = c.widget();
    switch (c.cls()) {
    case C::Form:
        w->setWindowTitle(text);
        return;
    case C::Label: case C::StaticText: case C::FlashFrame:
        static_cast<QLabel*>(w)->setText(text);
        return;
    case C::Button: case C::BitBtn: case C::SpeedButton: case C::BmpButton: case C::CheckBox: case C::RadioButton:
        static_cast<QAbstractButton*>(w)->setText(text);
        return;
    case C::GroupBox:
        static_cast<QGroupBox*>(w)->setTitle(text);
        return;
    case C::TabSheet: {
        // The caption is stored before the tab lookup, so captionOf can still return it when the
        // page is not inside a tab widget.
        w->setProperty("tarnCaption", text);
        auto* tabs = qobject_cast<QTabWidget*>(w->parentWidget() ? w->parentWidget()->parentWidget() : nullptr);
        if (tabs && tabs->indexOf(w) >= 0)
            tabs->setTabText(tabs->indexOf(w), text);
        return;
    }
    default:
        w->setProperty("tarnCaption", text);
        return;
    }
}

QString textOf(const DialogControl& c)
{
    QWidget* w = c.widget();
    switch (c.cls()) {
    case C::Edit: case C::MaskEdit:
        return static_cast<QLineEdit*>(w)->text();
    case C::Memo:
        // Memo and rich edit text is returned with CR LF breaks, the form that the Lines property
        // and ControlItems split on, while the widget holds plain LF; setText reverses this.
        return static_cast<QPlainTextEdit*>(w)->toPlainText().replace(u'\n', QStringLiteral("\r\n"));
    case C::RichEdit:
        return static_cast<QTextEdit*>(w)->toPlainText().replace(u'\n', QStringLiteral("\r\n"));
    // Every remaining Text class is a combo kind.
    default:
        return static_cast<QComboBox*>(w)->currentText();
    }
}

void setText(DialogControl& c, const QString& text)
{
    QWidget* w = c.widget();
    switch (c.cls()) {
    case C::Edit: case C::MaskEdit:
        static_cast<QLineEdit*>(w)->setText(text);
        return;
    case C::Memo: {
        QString plain = text;
        static_cast<QPlainTextEdit*>(w)->setPlainText(plain.replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
        return;
    }
    case C::RichEdit: {
        QString plain = text;
        static_cast<QTextEdit*>(w)->setPlainText(plain.replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
        return;
    }
    default: {
        auto* combo = static_cast<QComboBox*>(w);
        // The match is exact and case-sensitive. An editable combo takes any text as its edit
        // text. A drop-down list moves only to a matching item and keeps its current choice when
        // no item matches.
        const int i = combo->findText(text, Qt::MatchFixedString | Qt::MatchCaseSensitive);
        if (combo->isEditable())
            combo->setEditText(text);
        else if (i >= 0)
            combo->setCurrentIndex(i);
        return;
    }
    }
}

QImage pictureFromData(const QByteArray& data)
{
    // A picture's data starts with its graphic class name as a short string; a bitmap
    // then carries its size before the file.
    QByteArray rest = data;
    // The first byte is taken as the length of the class name only when it is below 32 and the
    // data holds more than that many bytes plus one; a first byte of 7 drops the first 8 bytes.
    if (!rest.isEmpty() && static_cast<unsigned char>(rest.at(0)) < 32 && rest.size() > rest.at(0) + 1)
        rest = rest.mid(1 + rest.at(0));
    QImage image = QImage::fromData(rest);
    // If Qt cannot read what is left, a second attempt skips the four bytes of the bitmap size.
    if (image.isNull() && rest.size() > 4)
        image = QImage::fromData(rest.mid(4));
    return image;
}

// Accepts a name from the table in any case, or a decimal number from 0 to 16777215. Anything else
// yields an invalid QColor, which SetControlProperty leaves unapplied.
QColor colourFromText(const QString& text)
{
    static const QHash<QString, QColor> named{
        {QStringLiteral("CLBLACK"), Qt::black},   {QStringLiteral("CLWHITE"), Qt::white},
        {QStringLiteral("CLRED"), Qt::red},       {QStringLiteral("CLGREEN"), QColor(0, 128, 0)},
        {QStringLiteral("CLBLUE"), Qt::blue},     {QStringLiteral("CLNAVY"), QColor(0, 0, 128)},
        {QStringLiteral("CLGRAY"), Qt::gray},     {QStringLiteral("CLSILVER"), QColor(192, 192, 192)},
        {QStringLiteral("CLYELLOW"), Qt::yellow}, {QStringLiteral("CLLIME"), QColor(0, 255, 0)},
        {QStringLiteral("CLMAROON"), QColor(128, 0, 0)}, {QStringLiteral("CLWINDOW"), Qt::white},
    };
    if (named.contains(text.toUpper()))
        return named.value(text.toUpper());
    bool ok = false;
    const qlonglong v = text.toLongLong(&ok);
    // For example 255 gives red 255 with green and blue 0, and 65280 gives green 255.
    if (ok && v >= 0 && v <= 0xFFFFFF) // stored as blue, green, red
        return QColor(int(v & 0xFF), int((v >> 8) & 0xFF), int((v >> 16) & 0xFF));
    return {};
}

// Keys are upper-cased so lookups ignore case, while the pair keeps the name as first written. A
// later call with the same name in any case replaces the entry.
void keepExtra(DialogControl& c, const QString& name, const QString& text)
{
    c.extra.insert(name.toUpper(), {name, text});
}

} // namespace

// Caption classes answer with their caption, Text classes with their text, and every other class
// with an empty string.
QString ControlText(const DialogControl& c)
{
    if (hasCaption(c.cls()))
        return captionOf(c);
    if (hasText(c.cls()))
        return textOf(c);
    return {};
}

// Does nothing for a class that has neither a caption nor a text.
void SetControlText(DialogControl& c, const QString& text)
{
    if (hasCaption(c.cls()))
        setCaption(c, text);
    else if (hasText(c.cls()))
        setText(c, text);
}

QStringList ControlItems(const DialogControl& c)
{
    QWidget* w = c.widget();
    QStringList items;
    if (isList(c.cls())) {
        auto* list = static_cast<QListWidget*>(w);
        for (int i = 0; i < list->count(); ++i)
            items << list->item(i)->text();
    } else if (isCombo(c.cls())) {
        auto* combo = static_cast<QComboBox*>(w);
        for (int i = 0; i < combo->count(); ++i)
            items << combo->itemText(i);
    } else if (c.is(C::Memo) || c.is(C::RichEdit)) {
        // Memo text is split on CR LF, and the empty element left by a final line break is
        // dropped, so "a\r\nb\r\n" gives two lines, not three.
        items = textOf(c).split(QStringLiteral("\r\n"));
        if (!items.isEmpty() && items.last().isEmpty())
            items.removeLast();
    }
    return items;
}

void SetControlItems(DialogControl& c, const QStringList& items)
{
    QWidget* w = c.widget();
    if (isList(c.cls())) {
        auto* list = static_cast<QListWidget*>(w);
        // Signals are blocked while the list is rebuilt, so handlers don't see each clear and
        // insert.
        const QSignalBlocker block(list);
        list->clear();
        for (const QString& text : items) {
            auto* item = new QListWidgetItem(text, list);
            // Check list items always start unchecked; earlier check states are not carried over.
            if (c.is(C::CheckListBox)) {
                item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
                item->setCheckState(Qt::Unchecked);
            }
        }
    } else if (isCombo(c.cls())) {
        auto* combo = static_cast<QComboBox*>(w);
        // The edit text is saved before clear() empties it and is put back only for editable
        // combos; a drop-down list keeps no earlier selection.
        const QString text = combo->currentText();
        const QSignalBlocker block(combo);
        combo->clear();
        combo->addItems(items);
        if (combo->isEditable())
            combo->setEditText(text);
    } else if (c.is(C::Memo) || c.is(C::RichEdit)) {
        setText(c, items.join(QStringLiteral("\r\n")));
    }
}

// Name, Tag and Hint are answered even without a widget. Glass controls then get their own lookup,
// followed by the widget properties, then the FlashFrame flags, and last the extra map, which is
// reached only when no earlier branch claims the name.
std::optional<QString> GetControlProperty(const DialogControl& c, const QString& nameIn)
{
    const QString name = nameIn.toUpper();
    QWidget* w = c.widget();
    if (name == u"NAME")
        return c.name();
    if (name == u"TAG")
        return QString::number(c.tag);
    if (name == u"HINT")
        return c.hint;
    if (c.is(C::VistaGlass)) {
        if (auto v = GetGlassProperty(c, name))
            return v;
    }
    if (w) {
        if (name == u"LEFT")
            return QString::number(w->x());
        if (name == u"TOP")
            return QString::number(w->y());
        // For the form, Width and Height include the window frame, while ClientWidth and
        // ClientHeight give the inner size.
        if (name == u"WIDTH")
            return QString::number(c.is(C::Form) ? w->frameGeometry().width() : w->width());
        if (name == u"HEIGHT")
            return QString::number(c.is(C::Form) ? w->frameGeometry().height() : w->height());
        if (name == u"CLIENTWIDTH" && c.is(C::Form))
            return QString::number(w->width());
        if (name == u"CLIENTHEIGHT" && c.is(C::Form))
            return QString::number(w->height());
        // isHidden reflects only the control's own flag, so a shown control inside a hidden parent
        // still reads True.
        if (name == u"VISIBLE")
            return boolText(!w->isHidden());
        // WA_ForceDisabled is set only by the widget's own setEnabled(false), so a control that is
        // disabled through its parent still reads True.
        if (name == u"ENABLED")
            return boolText(!w->testAttribute(Qt::WA_ForceDisabled));
        if (name == u"TABORDER" && !c.is(C::Form))
            return QString::number(c.tabOrder);
        if (name == u"CAPTION" && hasCaption(c.cls()))
            return captionOf(c);
        if (name == u"TEXT" && hasText(c.cls()))
            return textOf(c);
        if ((name == u"ITEMS" || name == u"ITEMS.STRINGS") && (isList(c.cls()) || isCombo(c.cls())))
            return ControlItems(c).join(QStringLiteral("\r\n"));
        if ((name == u"LINES" || name == u"LINES.STRINGS") && (c.is(C::Memo) || c.is(C::RichEdit)))
            return ControlItems(c).join(QStringLiteral("\r\n"));
        if (name == u"CHECKED" && (c.is(C::CheckBox) || c.is(C::RadioButton)))
            return boolText(static_cast<QAbstractButton*>(w)->isChecked());
        if (name == u"MAXLENGTH" && (c.is(C::Edit) || c.is(C::MaskEdit) || c.is(C::Memo)))
            return QString::number(c.maxLength);
        if (name == u"ITEMINDEX" && isList(c.cls()))
            return QString::number(static_cast<QListWidget*>(w)->currentRow());
        if (name == u"ITEMINDEX" && isCombo(c.cls()))
            return QString::number(static_cast<QComboBox*>(w)->currentIndex());
        if (c.is(C::ProgressBar) || c.is(C::Gauge)) {
            auto* bar = static_cast<QProgressBar*>(w);
            if (name == u"MIN" || name == u"MINVALUE")
                return QString::number(bar->minimum());
            if (name == u"MAX" || name == u"MAXVALUE")
                return QString::number(bar->maximum());
            if (name == u"POSITION" || name == u"PROGRESS")
                return QString::number(bar->value());
        }
        if (c.is(C::TrackBar)) {
            auto* slider = static_cast<QSlider*>(w);
            if (name == u"MIN")
                return QString::number(slider->minimum());
            if (name == u"MAX")
                return QString::number(slider->maximum());
            if (name == u"POSITION")
                return QString::number(slider->value());
        }
        if (c.is(C::UpDown)) {
            auto* spin = static_cast<QSpinBox*>(w);
            if (name == u"MIN")
                return QString::number(spin->minimum());
            if (name == u"MAX")
                return QString::number(spin->maximum());
            if (name == u"POSITION")
                return QString::number(spin->value());
        }
        if (name == u"DIRECTORY" && IsFolderControl(c.cls()))
            return c.directory;
        if (name == u"FILENAME" && c.is(C::FileListBox))
            return c.fileName;
        if (name == u"FONT.NAME")
            return w->font().family();
        // Height is reported as negative pixels, so a 13 pixel font reads -13. A font sized in
        // points has pixelSize -1 and so reads 1.
        if (name == u"FONT.HEIGHT")
            return QString::number(-w->font().pixelSize());
        if (name == u"FONT.STYLE") {
            QStringList style;
            if (w->font().bold())
                style << QStringLiteral("fsBold");
            if (w->font().italic())
                style << QStringLiteral("fsItalic");
            if (w->font().underline())
                style << QStringLiteral("fsUnderline");
            if (w->font().strikeOut())
                style << QStringLiteral("fsStrikeOut");
            // Flags are joined by commas inside brackets: bold and italic give [fsBold,fsItalic],
            // and no style gives [].
            return u'[' + style.join(u',') + u']';
        }
    }
    if (c.is(C::FlashFrame)) {
        if (name == u"AUTOSIZE")
            return boolText(c.autoSize);
        if (name == u"AUTOSCALE")
            return boolText(c.autoScale);
        if (name == u"LOOP")
            return boolText(c.loop);
        if (name == u"AUTOREGISTERFLASH")
            return boolText(c.autoRegisterFlash);
    }
    // The lookup uses the upper-cased name, which matches the keys keepExtra writes.
    const auto it = c.extra.constFind(name);
    if (it != c.extra.cend())
        return it->second;
    return std::nullopt;
}

// Tag and Hint are handled first. A glass control's result then comes only from SetGlassProperty,
// so it never reaches the widget branches or the extra map.
bool SetControlProperty(DialogControl& c, const QString& nameIn, const QString& text)
{
    const QString name = nameIn.toUpper();
    QWidget* w = c.widget();
    if (name == u"TAG") {
        const auto v = textInt(text);
        if (v)
            c.tag = *v;
        return v.has_value();
    }
    if (name == u"HINT") {
        c.hint = text;
        if (w && !c.is(C::Form))
            w->setToolTip(QString()); // the Hint names a variable here, it is no tip
        return true;
    }
    if (c.is(C::VistaGlass))
        return SetGlassProperty(c, name, text);
    // For a known FlashFrame flag, text other than True or False returns false and changes
    // nothing; other names fall through to the widget branches.
    if (c.is(C::FlashFrame)) {
        const auto b = textBool(text);
        bool* target = name == u"AUTOSIZE" ? &c.autoSize
            : name == u"AUTOSCALE"        ? &c.autoScale
            : name == u"LOOP"             ? &c.loop
            : name == u"AUTOREGISTERFLASH" ? &c.autoRegisterFlash
                                           : nullptr;
        if (target) {
            if (b)
                *target = *b;
            return b.has_value();
        }
    }
    if (w) {
        if (name == u"LEFT" || name == u"TOP" || name == u"WIDTH" || name == u"HEIGHT" || name == u"CLIENTWIDTH"
            || name == u"CLIENTHEIGHT") {
            const auto v = textInt(text);
            if (!v)
                return false;
            if (name == u"LEFT") {
                w->move(*v, w->y());
                return true;
            }
            if (name == u"TOP") {
                w->move(w->x(), *v);
                return true;
            }
            // Width and ClientWidth change only the width, and Height and ClientHeight only the
            // height; negative values clamp to 0. For the form, the size is handed to
            // setDesignedSize instead of resizing the widget directly.
            const QSize size = name == u"WIDTH" || name == u"CLIENTWIDTH" ? QSize(std::max(0, *v), w->height())
                                                                           : QSize(w->width(), std::max(0, *v));
            if (c.is(C::Form))
                static_cast<PoolTemplate*>(w)->setDesignedSize(size);
            else
                w->resize(size);
            return true;
        }
        if (name == u"VISIBLE" || name == u"ENABLED" || name == u"CHECKED" || name == u"READONLY"
            || name == u"MULTISELECT" || name == u"WORDWRAP") {
            const auto b = textBool(text);
            if (!b)
                return false;
            if (name == u"VISIBLE") {
                if (c.is(C::Form))
                    keepExtra(c, nameIn, boolText(*b)); // the dialog manager decides when it shows
                else
                    w->setVisible(*b);
                return true;
            }
            if (name == u"ENABLED") {
                w->setEnabled(*b);
                return true;
            }
            // Checked on other classes, and MultiSelect on non-lists, fall through every branch to
            // the extra-map lookup at the end.
            if (name == u"CHECKED" && (c.is(C::CheckBox) || c.is(C::RadioButton))) {
                static_cast<QAbstractButton*>(w)->setChecked(*b);
                return true;
            }
            if (name == u"READONLY") {
                if (auto* line = qobject_cast<QLineEdit*>(w))
                    line->setReadOnly(*b);
                else if (auto* plain = qobject_cast<QPlainTextEdit*>(w))
                    plain->setReadOnly(*b);
                else if (auto* rich = qobject_cast<QTextEdit*>(w))
                    rich->setReadOnly(*b);
                // This flag and the ones below are also copied to the extra map, because
                // GetControlProperty has no widget branch for them and reads them back from there.
                keepExtra(c, nameIn, boolText(*b));
                return true;
            }
            if (name == u"MULTISELECT" && isList(c.cls())) {
                static_cast<QListWidget*>(w)->setSelectionMode(*b ? QAbstractItemView::ExtendedSelection
                                                                  : QAbstractItemView::SingleSelection);
                keepExtra(c, nameIn, boolText(*b));
                return true;
            }
            if (name == u"WORDWRAP") {
                if (auto* label = qobject_cast<QLabel*>(w))
                    label->setWordWrap(*b);
                keepExtra(c, nameIn, boolText(*b));
                return true;
            }
        }
        // Text other than True or False skips this branch and ends at the extra-map lookup.
        if (name == u"DEFAULT" && textBool(text)) {
            // Enter presses it (window_frame.h); the button shows that it would.
            if (auto* button = qobject_cast<QPushButton*>(w))
                button->setDefault(*textBool(text));
            keepExtra(c, nameIn, boolText(*textBool(text)));
            return true;
        }
        if (name == u"CAPTION" && hasCaption(c.cls())) {
            setCaption(c, text);
            return true;
        }
        if (name == u"TEXT" && hasText(c.cls())) {
            setText(c, text);
            return true;
        }
        if ((name == u"ITEMS" || name == u"ITEMS.STRINGS") && (isList(c.cls()) || isCombo(c.cls()))) {
            // Empty text clears the items, because splitting an empty string would leave one empty
            // item.
            SetControlItems(c, text.isEmpty() ? QStringList() : text.split(QStringLiteral("\r\n")));
            return true;
        }
        if ((name == u"LINES" || name == u"LINES.STRINGS") && (c.is(C::Memo) || c.is(C::RichEdit))) {
            // Lines go through setText, which turns CR LF into the widget's line breaks.
            setText(c, text);
            return true;
        }
        if (name == u"TABORDER" && !c.is(C::Form)) {
            const auto v = textInt(text);
            if (v)
                c.tabOrder = *v;
            return v.has_value();
        }
        if (name == u"MAXLENGTH" && (c.is(C::Edit) || c.is(C::MaskEdit) || c.is(C::Memo))) {
            const auto v = textInt(text);
            if (!v)
                return false;
            // Negative values are stored as 0. A MaxLength of 0 means no limit and gives the line
            // edit 32767; memos keep the number only in the control.
            c.maxLength = std::max(0, *v);
            if (auto* line = qobject_cast<QLineEdit*>(w))
                line->setMaxLength(c.maxLength > 0 ? c.maxLength : 32767);
            return true;
        }
        if (name == u"ITEMINDEX" && (isList(c.cls()) || isCombo(c.cls()))) {
            const auto v = textInt(text);
            if (!v)
                return false;
            if (isList(c.cls()))
                static_cast<QListWidget*>(w)->setCurrentRow(*v);
            else
                static_cast<QComboBox*>(w)->setCurrentIndex(*v);
            return true;
        }
        if (name == u"STYLE" && isCombo(c.cls())) {
            // Only csDropDownList, in any case, makes the combo non-editable; every other style
            // leaves it editable. The text is kept so it can be read back.
            static_cast<QComboBox*>(w)->setEditable(text.compare(QStringLiteral("csDropDownList"), Qt::CaseInsensitive) != 0);
            keepExtra(c, nameIn, text);
            return true;
        }
        if (name == u"MIN" || name == u"MAX" || name == u"POSITION" || name == u"MINVALUE" || name == u"MAXVALUE"
            || name == u"PROGRESS") {
            // The value is parsed once. The widget's type, not the control class, picks the
            // branch, and a widget of none of these types falls through to the later checks.
            const auto v = textInt(text);
            if (auto* bar = qobject_cast<QProgressBar*>(w)) {
                if (!v)
                    return false;
                if (name == u"MIN" || name == u"MINVALUE")
                    bar->setMinimum(*v);
                else if (name == u"MAX" || name == u"MAXVALUE")
                    bar->setMaximum(*v);
                else
                    bar->setValue(std::clamp(*v, bar->minimum(), bar->maximum()));
                return true;
            }
            if (auto* slider = qobject_cast<QSlider*>(w)) {
                if (!v)
                    return false;
                if (name == u"MIN")
                    slider->setMinimum(*v);
                else if (name == u"MAX")
                    slider->setMaximum(*v);
                else
                    slider->setValue(*v);
                return true;
            }
            if (auto* spin = qobject_cast<QSpinBox*>(w)) {
                if (!v)
                    return false;
                if (name == u"MIN")
                    spin->setMinimum(*v);
                else if (name == u"MAX")
                    spin->setMaximum(*v);
                else
                    spin->setValue(*v);
                return true;
            }
        }
        if (name == u"DIRECTORY" && IsFolderControl(c.cls())) {
            // Always reports success, whatever ShowFolder does with the path.
            ShowFolder(c, text);
            return true;
        }
        if (name == u"FONT.NAME" || name == u"FONT.HEIGHT" || name == u"FONT.SIZE" || name == u"FONT.STYLE") {
            QFont font = w->font();
            if (name == u"FONT.NAME") {
                font.setFamily(text);
            } else if (name == u"FONT.STYLE") {
                const QString upper = text.toUpper();
                font.setBold(upper.contains(QStringLiteral("FSBOLD")));
                font.setItalic(upper.contains(QStringLiteral("FSITALIC")));
                font.setUnderline(upper.contains(QStringLiteral("FSUNDERLINE")));
                font.setStrikeOut(upper.contains(QStringLiteral("FSSTRIKEOUT")));
            } else {
                const auto v = textInt(text);
                // Zero or non-numeric sizes are refused, and negative ones use their magnitude, so
                // -13 and 13 both give a 13 pixel font for Font.Height.
                if (!v || *v == 0)
                    return false;
                if (name == u"FONT.HEIGHT")
                    font.setPixelSize(std::abs(*v));
                else
                    font.setPointSize(std::abs(*v));
            }
            w->setFont(font);
            return true;
        }
        if (name == u"COLOR" || name == u"FONT.COLOR") {
            const QColor colour = colourFromText(text);
            if (colour.isValid()) {
                QPalette palette = w->palette();
                // Color paints the Window role and turns on background filling so the colour
                // shows. Font.Color sets both the WindowText role and the Text role used by edits.
                palette.setColor(name == u"COLOR" ? QPalette::Window : QPalette::WindowText, colour);
                if (name == u"FONT.COLOR")
                    palette.setColor(QPalette::Text, colour);
                w->setPalette(palette);
                if (name == u"COLOR")
                    w->setAutoFillBackground(true);
            }
            // The text is kept even when it doesn't parse as a colour, and the call still returns
            // true.
            keepExtra(c, nameIn, text);
            return true;
        }
    }
    // A name no branch claims is written only when it already exists in the extra map. New names
    // are refused here, and ApplyDesignProperty adds them instead.
    const auto it = c.extra.find(name);
    if (it == c.extra.end())
        return false;
    it->second = text;
    return true;
}

void ApplyDesignProperty(DialogControl& c, const QString& name, const forms::FormValue& value)
{
    using K = forms::FormValue::Kind;
    const QString upper = name.toUpper();
    // Event names are recorded as handler names instead of properties. They must start with "On"
    // (case-sensitive), contain no dot and carry an identifier value.
    if (name.startsWith(QStringLiteral("On")) && value.kind == K::Identifier && !name.contains(u'.')) {
        c.handlers.insert(name, value.text);
        return;
    }
    if (value.kind == K::Binary) {
        // Picture and glyph data become a label pixmap or a button icon; data that Qt cannot read
        // is silently dropped.
        if ((upper == u"PICTURE.DATA" || upper == u"GLYPH.DATA") && c.widget()) {
            const QImage image = pictureFromData(value.binary);
            if (!image.isNull()) {
                if (auto* label = qobject_cast<QLabel*>(c.widget()))
                    label->setPixmap(QPixmap::fromImage(image));
                else if (auto* button = qobject_cast<QAbstractButton*>(c.widget()))
                    button->setIcon(QPixmap::fromImage(image));
            }
        }
        return; // binary data has no text form for the rules
    }
    // Collections, nil and null values are ignored entirely and leave nothing in the extra map.
    if (value.kind == K::Collection || value.kind == K::Nil || value.kind == K::Null)
        return;
    const QString text = value.toText();
    // A rejected property is stored as text, so later reads return the design value even for names
    // no branch knows.
    if (!SetControlProperty(c, name, text))
        keepExtra(c, name, text);
}

} // namespace tarn::setup::dialogs
