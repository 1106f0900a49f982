/*
 * Walks a widget tree and collects one line per layout problem: a control outside the area
 * rectangle, outside its parent's rectangle, overlapping a sibling, or too small for its text.
 * LayoutProblems checks the root window's title, then hands the root's children to a Walk, whose
 * Control and Children call each other down to leaf controls, all adding to one shared problems_
 * list. Text needs are measured with each widget's own font metrics plus the fixed room constants.
 * LayoutProblemsOnEveryPage reruns the walk with each visible tab widget switched to each of its
 * other pages, then puts back the page shown before.
 */
#include "tests/support/layout_check.h"

#include <QAbstractButton>
#include <QApplication>
#include <QAbstractScrollArea>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTabBar>
#include <QTabWidget>
#include <QWidget>

#include <functional>
#include <vector>

namespace tarn::test {

namespace {

// Room a caption needs beyond its text: a frame's title indent, a button's bevel.
constexpr int GroupTitleRoom = 8;
// A button's room is added once for its caption and once more when it has an icon: text 40 wide
// with a 16-wide icon needs 40 + 4 + 16 + 4 = 64.
constexpr int ButtonTextRoom = 4;
constexpr int EditTextRoom = 4;
// A title bar holds the window's icon and buttons beside its caption.
constexpr int TitleBarRoom = 60;

// Prefers the object name; without one, a label, button or frame is named by its text, which keeps
// any '&'. The class name always comes first, as in QPushButton button "OK".
QString NameOf(const QWidget& w)
{
    QString name = w.objectName();
    if (name.isEmpty()) {
        if (const auto* label = qobject_cast<const QLabel*>(&w))
            name = QStringLiteral("label \"%1\"").arg(label->text());
        else if (const auto* button = qobject_cast<const QAbstractButton*>(&w))
            name = QStringLiteral("button \"%1\"").arg(button->text());
        else if (const auto* group = qobject_cast<const QGroupBox*>(&w))
            name = QStringLiteral("frame \"%1\"").arg(group->title());
        else
            name = QStringLiteral("(unnamed)");
    }
    return QStringLiteral("%1 %2").arg(QString::fromLatin1(w.metaObject()->className()), name);
}

QString RectText(const QRect& r)
{
    return QStringLiteral("(%1,%2 %3x%4)").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

// Controls whose inside is their own business: the walk checks them whole.
bool IsLeafControl(const QWidget& w)
{
    // The child widgets of these, such as a spin box's editor or a scroll area's viewport, are
    // never walked, so they are never reported as overlapping or cut.
    return qobject_cast<const QLineEdit*>(&w) || qobject_cast<const QAbstractButton*>(&w) ||
           qobject_cast<const QLabel*>(&w) || qobject_cast<const QComboBox*>(&w) ||
           qobject_cast<const QAbstractSlider*>(&w) || qobject_cast<const QAbstractSpinBox*>(&w) ||
           qobject_cast<const QProgressBar*>(&w) || qobject_cast<const QAbstractScrollArea*>(&w) ||
           qobject_cast<const QTabBar*>(&w);
}

QString PlainCaption(QString text)
{
    return text.remove(QLatin1Char('&'));
}

// The caption or text of `w` when part of it cannot be seen.
QString CutText(const QWidget& w)
{
    // The order of the cases matters: radio buttons and check boxes are caught before the general
    // button case because their size hint also covers the indicator. Heights are compared with one
    // line of the font, not with the hint.
    const QFontMetrics metrics = w.fontMetrics();
    if (const auto* label = qobject_cast<const QLabel*>(&w)) {
        if (label->wordWrap() || label->text().isEmpty() || label->textFormat() == Qt::RichText)
            return {};
        const QSize need = label->sizeHint();
        if (w.width() < need.width() || w.height() < metrics.height())
            return QStringLiteral("text \"%1\" needs %2x%3").arg(label->text()).arg(need.width()).arg(need.height());
        return {};
    }
    if (qobject_cast<const QRadioButton*>(&w) || w.inherits("QCheckBox")) {
        const QSize need = w.sizeHint();
        if (w.width() < need.width() || w.height() < metrics.height())
            return QStringLiteral("caption needs %1x%2").arg(need.width()).arg(need.height());
        return {};
    }
    if (const auto* button = qobject_cast<const QAbstractButton*>(&w)) {
        const QString text = PlainCaption(button->text());
        int need = metrics.horizontalAdvance(text) + ButtonTextRoom;
        if (!button->icon().isNull())
            need += button->iconSize().width() + ButtonTextRoom;
        // A button with no caption, such as an icon-only one, is never reported, and only its
        // width is checked.
        if (!text.isEmpty() && w.width() < need)
            return QStringLiteral("caption \"%1\" needs %2 wide").arg(text).arg(need);
        return {};
    }
    if (const auto* edit = qobject_cast<const QLineEdit*>(&w)) {
        // An empty box is still checked: it needs EditTextRoom, so anything under 4 wide is
        // reported.
        const int need = metrics.horizontalAdvance(edit->text()) + EditTextRoom;
        if (w.width() < need || w.height() < metrics.height())
            return QStringLiteral("text \"%1\" needs %2 wide").arg(edit->text()).arg(need);
        return {};
    }
    if (const auto* group = qobject_cast<const QGroupBox*>(&w)) {
        const int need = metrics.horizontalAdvance(group->title()) + GroupTitleRoom;
        if (w.width() < need)
            return QStringLiteral("title \"%1\" needs %2 wide").arg(group->title()).arg(need);
        return {};
    }
    if (const auto* tabs = qobject_cast<const QTabBar*>(&w)) {
        for (int i = 0; i < tabs->count(); ++i) {
            if (!w.rect().contains(tabs->tabRect(i)))
                return QStringLiteral("tab \"%1\" is cut").arg(tabs->tabText(i));
        }
    }
    return {};
}

// Only direct widget children that are shown and are not windows of their own; isVisible is false
// when an ancestor is hidden.
std::vector<const QWidget*> VisibleChildren(const QWidget& parent)
{
    std::vector<const QWidget*> children;
    for (const QObject* object : parent.children()) {
        const auto* child = qobject_cast<const QWidget*>(object);
        if (child && !child->isWindow() && child->isVisible())
            children.push_back(child);
    }
    return children;
}

class Walk {
public:
    Walk(const QWidget& area) : area_(area) {}

    void Control(const QWidget& w)
    {
        // Maps w's origin into area_'s coordinates, which needs area_ to be w or an ancestor of
        // it.
        const QRect inArea(w.mapTo(&area_, QPoint(0, 0)), w.size());
        if (!area_.rect().contains(inArea))
            problems_ << QStringLiteral("%1 %2 lies outside %3 %4")
                             .arg(NameOf(w), RectText(inArea), NameOf(area_), RectText(area_.rect()));
        // geometry() is in the parent's coordinates, so it is compared with the parent's own
        // rectangle; area_ itself is not held to its parent.
        if (&w != &area_ && w.parentWidget() && !w.parentWidget()->rect().contains(w.geometry()))
            problems_ << QStringLiteral("%1 %2 is clipped by %3 %4")
                             .arg(NameOf(w), RectText(w.geometry()), NameOf(*w.parentWidget()),
                                  RectText(w.parentWidget()->rect()));
        const QString cut = CutText(w);
        if (!cut.isEmpty())
            problems_ << QStringLiteral("%1: %2, has %3x%4").arg(NameOf(w), cut).arg(w.width()).arg(w.height());
        if (IsLeafControl(w))
            return;
        // Only the bar and the current page are walked, not the tab widget's other children; the
        // other pages are reached through LayoutProblemsOnEveryPage.
        if (const auto* tabs = qobject_cast<const QTabWidget*>(&w)) {
            Control(*tabs->tabBar());
            if (const QWidget* page = tabs->currentWidget()) {
                Control(*page);
            }
            return;
        }
        Children(w);
    }

    void Children(const QWidget& w)
    {
        const std::vector<const QWidget*> children = VisibleChildren(w);
        for (std::size_t i = 0; i < children.size(); ++i) {
            // Each pair is compared once (j > i), so an overlap is reported once; rectangles that
            // only touch, such as (0,0 10x10) and (10,0 10x10), do not intersect.
            for (std::size_t j = i + 1; j < children.size(); ++j) {
                if (children[i]->geometry().intersects(children[j]->geometry()))
                    problems_ << QStringLiteral("%1 %2 overlaps %3 %4")
                                     .arg(NameOf(*children[i]), RectText(children[i]->geometry()),
                                          NameOf(*children[j]), RectText(children[j]->geometry()));
            }
        }
        for (const QWidget* child : children)
            Control(*child);
    }

    QStringList problems_;

private:
    const QWidget& area_;
};

} // namespace

// An invisible root gives only that one problem. The root is not checked against the area, only
// what lies below it.
QStringList LayoutProblems(const QWidget& root, const QWidget& area)
{
    Walk walk(area);
    if (!root.isVisible())
        return {QStringLiteral("%1 is not shown").arg(NameOf(root))};
    if (root.isWindow() && !root.windowTitle().isEmpty()) {
        // Window managers draw the caption in a bold face.
        QFont title = root.font();
        title.setBold(true);
        // A title 140 wide in bold needs 200, with the 60 of TitleBarRoom.
        const int need = QFontMetrics(title).horizontalAdvance(root.windowTitle()) + TitleBarRoom;
        if (root.width() < need)
            walk.problems_ << QStringLiteral("%1: title \"%2\" needs %3 wide, has %4")
                                  .arg(NameOf(root), root.windowTitle())
                                  .arg(need)
                                  .arg(root.width());
    }
    // The screen or window itself may reach past the area's edges (a screen placed a
    // little left of the area's corner hides only its own border); its controls may not.
    walk.Children(root);
    return walk.problems_;
}

// Problems from the first pass are not repeated; others carry the tab text of their page. A
// problem seen on two other pages is listed once for each page.
QStringList LayoutProblemsOnEveryPage(QWidget& root, const QWidget& area)
{
    QStringList problems = LayoutProblems(root, area);
    for (QTabWidget* tabs : root.findChildren<QTabWidget*>()) {
        if (!tabs->isVisible())
            continue;
        const int shown = tabs->currentIndex();
        for (int page = 0; page < tabs->count(); ++page) {
            if (page == shown)
                continue;
            tabs->setCurrentIndex(page);
            // Lets the newly current page be shown and laid out before it is measured.
            QApplication::processEvents();
            for (const QString& problem : LayoutProblems(root, area))
                if (!problems.contains(problem))
                    problems << QStringLiteral("[page \"%1\"] %2").arg(tabs->tabText(page), problem);
        }
        // The page shown before comes back, so the window is left as it was found.
        tabs->setCurrentIndex(shown);
        QApplication::processEvents();
    }
    return problems;
}

} // namespace tarn::test
