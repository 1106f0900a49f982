/*
 * Builds the HyperLinkPage widgets from one table, one label and one editor per row, and draws the
 * logo at the top right. User actions go straight to the controller: a combo box pick, a text
 * edit, or a double click on a label caught by the event filter. The controller answers through
 * the private view methods, which update the widgets. The signals used are ones Qt raises only for
 * user actions, so these updates never feed back into the controller.
 */
#include "Controls/HyperLink/property_page.h"

#include "Controls/HyperLink/logo_pictures.h"
#include "Controls/HyperLink/ole_color.h"

#include <QComboBox>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>

namespace tarn::hyperlink {
namespace {

// One row of the page: the editor it serves, plus the object names and caption given to its label
// and editor widgets.
struct EditorRow {
    PageEditor editor;
    const char* labelName;
    const char* caption;
    const char* editorName;
};

// Lists each of the seven editors exactly once, so the constructor fills every slot of labels_ and
// editors_. The order here is the top-to-bottom order on the page.
constexpr EditorRow kRows[] = {
    {PageEditor::AutoSize, "lblAutoSize", "AutoSize:", "cboAutoSize"},
    {PageEditor::Caption, "lblCaption", "Caption:", "txtCaption"},
    {PageEditor::CaptionHot, "lblCaptionHot", "CaptionHot:", "txtCaptionHot"},
    {PageEditor::DrawFocus, "lblDrawFocus", "DrawFocus:", "cboDrawFocus"},
    {PageEditor::HotTracking, "lblHotTrack", "HotTracking:", "cboHotTrack"},
    {PageEditor::Style, "lblStyle", "Style:", "cboStyle"},
    {PageEditor::URL, "lblURL", "URL:", "txtURL"},
};

// Layout in pixels. Rows are kRowHeight apart, starting at kTop, so the seventh row (URL) sits at
// 10 + 6 × 29 = 184.
constexpr int kLeft = 8;
constexpr int kEditorLeft = 88;
constexpr int kTop = 10;
constexpr int kRowHeight = 29;
constexpr int kEditorHeight = 22;
constexpr int kListWidth = 130;
constexpr int kTextWidth = 230;
constexpr OleColor kLogoFill = 0x00800000u;
constexpr OleColor kLogoBorder = 0x00FFFFFFu;

} // namespace

// Example: pageWidth 395 and a 48×48 logo give the background QRect(344, 0, 51, 58) and the logo
// at (343, 5).
LogoPlacement logoPlacement(int pageWidth, const QSize& logoSize)
{
    return {QRect(pageWidth - (logoSize.width() + 3), 0, logoSize.width() + 3, logoSize.height() + 10),
            QPoint(pageWidth - (logoSize.width() + 4), 5)};
}

PropertyPage::PropertyPage(QWidget* parent) : QWidget(parent), controller_(*this)
{
    setObjectName(QStringLiteral("HyperLinkPage"));
    setWindowTitle(QStringLiteral("HyperLink"));
    QFont font(QStringLiteral("Tahoma"));
    font.setPointSizeF(8.25);
    setFont(font);
    resize(kDesignSize);

    int top = kTop;
    // A row's slot in the arrays is its enum value, not its place in kRows; the view methods and
    // eventFilter look widgets up by that same index.
    for (const EditorRow& row : kRows) {
        const int i = int(row.editor);
        auto* label = new QLabel(QString::fromLatin1(row.caption), this);
        label->setObjectName(QString::fromLatin1(row.labelName));
        label->setTextFormat(Qt::PlainText);
        // The label is nudged 3 px down and made 4 px shorter than the editor, and ends 4 px
        // before the editor column (width 76).
        label->setGeometry(kLeft, top + 3, kEditorLeft - kLeft - 4, kEditorHeight - 4);
        label->installEventFilter(this);
        labels_[i] = label;

        const PageEditor editor = row.editor;
        if (isListEditor(editor)) {
            auto* list = new QComboBox(this);
            for (const ListItem& item : listItems(editor))
                list->addItem(item.text, item.data);
            list->setGeometry(kEditorLeft, top, kListWidth, kEditorHeight);
            // activated is raised only when the user picks an item, even the current one, and not
            // by setCurrentIndex. So showListIndex never calls back into the controller.
            connect(list, &QComboBox::activated, this,
                    [this, editor](int index) { controller_.listClicked(editor, index); });
            editors_[i] = list;
        } else {
            auto* text = new QLineEdit(this);
            text->setGeometry(kEditorLeft, top, kTextWidth, kEditorHeight);
            // textEdited, unlike textChanged, is not raised by setText, so showText does not mark
            // the editor changed.
            connect(text, &QLineEdit::textEdited, this,
                    [this, editor](const QString& value) { controller_.textEdited(editor, value); });
            editors_[i] = text;
        }
        editors_[i]->setObjectName(QString::fromLatin1(row.editorName));
        label->setBuddy(editors_[i]);
        top += kRowHeight;
    }
}

PropertyPage::~PropertyPage() = default;

LogoPlacement PropertyPage::currentLogoPlacement() const
{
    return logoPlacement(width(), QSize(kLogoSize, kLogoSize));
}

void PropertyPage::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const LogoPlacement placement = currentLogoPlacement();
    painter.setPen(toQColor(kLogoBorder, palette()));
    painter.setBrush(toQColor(kLogoFill, palette()));
    // Shrinking by one pixel keeps the one-pixel outline inside the background rectangle rather
    // than one pixel past its right and bottom edges.
    painter.drawRect(placement.background.adjusted(0, 0, -1, -1));
    painter.drawImage(placement.logo, logoPicture(kLogoSize));
}

bool PropertyPage::eventFilter(QObject* watched, QEvent* event)
{
    // A double click on a label is consumed here and never reaches the label; every other event
    // passes on.
    if (event->type() == QEvent::MouseButtonDblClick) {
        for (const EditorRow& row : kRows) {
            if (watched == labels_[int(row.editor)]) {
                controller_.labelDoubleClicked(row.editor);
                return true;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

void PropertyPage::showListIndex(PageEditor editor, int index)
{
    // Callers must pass a list editor: the widget is cast without a check, and showText and
    // selectAllText likewise assume a line edit.
    static_cast<QComboBox*>(editors_[int(editor)])->setCurrentIndex(index);
}

void PropertyPage::showText(PageEditor editor, const QString& text)
{
    static_cast<QLineEdit*>(editors_[int(editor)])->setText(text);
}

void PropertyPage::selectAllText(PageEditor editor)
{
    static_cast<QLineEdit*>(editors_[int(editor)])->selectAll();
}

void PropertyPage::focusEditor(PageEditor editor)
{
    // A page that cannot take the focus (hidden, say) simply keeps it where it is.
    editors_[int(editor)]->setFocus(Qt::OtherFocusReason);
}

void PropertyPage::changedStateChanged(bool changed)
{
    emit changedChanged(changed);
}

} // namespace tarn::hyperlink
