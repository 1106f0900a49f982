/*
 * Keeps the page's state apart from its widgets: one list index or text per editor, plus a changed
 * flag per editor. setObjects loads the state from the first selected control and clears the
 * flags. User edits update the state and set flags. ApplyChanges writes only the flagged editors
 * to each selected control that still exists, then clears the flags. The view hears about every
 * state change, and about the changed flag only when it flips.
 */
#include "Controls/HyperLink/property_page_controller.h"

#include "Controls/HyperLink/property_holder.h"

#include <QDebug>
#include <QMetaProperty>
#include <QVariant>

namespace tarn::hyperlink {
namespace {

// The order in which setObjects loads editors and ApplyChanges writes them.
constexpr PageEditor kAllEditors[] = {PageEditor::AutoSize,    PageEditor::Caption, PageEditor::CaptionHot,
                                      PageEditor::DrawFocus,   PageEditor::HotTracking,
                                      PageEditor::Style,       PageEditor::URL};

bool hasProperty(const QObject* object, const char* name)
{
    return object->metaObject()->indexOfProperty(name) >= 0;
}

// The item that shows a value: the Boolean lists by their data, the numbered lists by position.
int indexForValue(PageEditor editor, const QVariant& value)
{
    const QList<ListItem>& items = listItems(editor);
    // The Boolean lists hold False at 0 and True at 1. So true shows as index 1, even though that
    // item's data is -1.
    if (editor == PageEditor::AutoSize || editor == PageEditor::DrawFocus)
        return value.toBool() ? 1 : 0;
    bool ok = false;
    const int n = value.toInt(&ok);
    // A number outside the list selects nothing; the control keeps it unless the user picks one.
    return ok && n >= 0 && n < items.size() ? n : -1;
}

QVariant valueForIndex(PageEditor editor, int index)
{
    // Turns an item back into a property value. The Boolean items give a bool (data -1 gives
    // true), the numbered ones give their data as an int. Example: HotTracking index 2 gives 2.
    const int data = listItems(editor).at(index).data;
    if (editor == PageEditor::AutoSize || editor == PageEditor::DrawFocus)
        return QVariant(data != 0);
    return QVariant(data);
}

} // namespace

const char* propertyNameOf(PageEditor editor)
{
    switch (editor) {
    case PageEditor::AutoSize: return "AutoSize";
    case PageEditor::Caption: return "Caption";
    case PageEditor::CaptionHot: return "CaptionHot";
    case PageEditor::DrawFocus: return "DrawFocus";
    case PageEditor::HotTracking: return "HotTracking";
    case PageEditor::Style: return "Style";
    case PageEditor::URL: return "URL";
    }
    return "";
}

bool isListEditor(PageEditor editor)
{
    return !listItems(editor).isEmpty();
}

const QList<ListItem>& listItems(PageEditor editor)
{
    // Built once on first use; callers keep references to these lists. A text editor gets the
    // empty list, and isListEditor depends on that.
    static const QList<ListItem> booleans = {{QStringLiteral("False"), 0}, {QStringLiteral("True"), -1}};
    static const QList<ListItem> hotTracking = {
        {QStringLiteral("0 - None"), 0}, {QStringLiteral("1 - Normal"), 1}, {QStringLiteral("2 - Events Only"), 2}};
    static const QList<ListItem> style = {{QStringLiteral("0 - Text"), 0}, {QStringLiteral("1 - Image"), 1}};
    static const QList<ListItem> none;
    switch (editor) {
    case PageEditor::AutoSize:
    case PageEditor::DrawFocus: return booleans;
    case PageEditor::HotTracking: return hotTracking;
    case PageEditor::Style: return style;
    default: return none;
    }
}

PropertyPageController::PropertyPageController(PropertyPageView& view) : view_(view)
{
    // Until setObjects runs, every list shows no item.
    listIndex_.fill(-1);
}

QList<QObject*> PropertyPageController::objects() const
{
    QList<QObject*> out;
    for (const auto& object : selection_)
        if (object)
            out << object.data();
    return out;
}

void PropertyPageController::setObjects(const QList<QObject*>& objects)
{
    // Null entries are dropped. QPointer lets a control deleted later read as null, so objects()
    // and ApplyChanges skip it.
    selection_.clear();
    for (QObject* object : objects)
        if (object)
            selection_ << QPointer<QObject>(object);

    QObject* first = selection_.isEmpty() ? nullptr : propertyHolderOf(selection_.first());
    for (PageEditor editor : kAllEditors) {
        const char* name = propertyNameOf(editor);
        // If the first control lacks the property, the value is invalid: a list shows no item and
        // a text editor shows an empty string.
        const QVariant value = first && hasProperty(first, name) ? first->property(name) : QVariant();
        if (isListEditor(editor)) {
            listIndex_[index(editor)] = value.isValid() ? indexForValue(editor, value) : -1;
            view_.showListIndex(editor, listIndex_[index(editor)]);
        } else {
            text_[index(editor)] = value.toString();
            view_.showText(editor, text_[index(editor)]);
        }
    }
    // Loading values is not an edit, so a new selection starts with nothing to apply.
    clearChanged();
}

void PropertyPageController::textEdited(PageEditor editor, const QString& text)
{
    if (isListEditor(editor))
        return;
    text_[index(editor)] = text;
    markChanged(editor);
}

void PropertyPageController::listClicked(PageEditor editor, int itemIndex)
{
    // Out-of-range or text-editor calls change nothing, so listIndex_ of a changed list editor
    // always holds a valid item for valueForIndex.
    if (!isListEditor(editor) || itemIndex < 0 || itemIndex >= listItems(editor).size())
        return;
    listIndex_[index(editor)] = itemIndex;
    markChanged(editor);
}

void PropertyPageController::labelDoubleClicked(PageEditor editor)
{
    if (isListEditor(editor)) {
        // Cycles to the next item and wraps around: HotTracking at 2 goes to (2 + 1) % 3 = 0. No
        // item (-1) goes to 0.
        const int next = (listIndex_[index(editor)] + 1) % int(listItems(editor).size());
        // The view is updated first because the programmatic change raises no activated signal;
        // listClicked then records the value and marks the editor changed.
        view_.showListIndex(editor, next);
        listClicked(editor, next);
    } else {
        view_.selectAllText(editor);
    }
    view_.focusEditor(editor);
}

void PropertyPageController::ApplyChanges()
{
    for (const auto& selected : selection_) {
        // Properties go to the control's core when it has one, just as setObjects read them.
        QObject* target = selected ? propertyHolderOf(selected) : nullptr;
        if (!target)
            continue;
        for (PageEditor editor : kAllEditors) {
            if (!changed_[index(editor)])
                continue;
            const char* name = propertyNameOf(editor);
            // A control without the property is skipped with a warning; the other properties and
            // controls are still written.
            if (!hasProperty(target, name)) {
                qWarning() << "hyperlink page: the selected object has no property" << name;
                continue;
            }
            const QVariant value =
                isListEditor(editor) ? valueForIndex(editor, listIndex_[index(editor)]) : QVariant(text_[index(editor)]);
            target->setProperty(name, value);
        }
    }
    // Flags clear even if some writes were skipped, so the same edits are not applied again.
    clearChanged();
}

bool PropertyPageController::isChanged() const
{
    for (bool changed : changed_)
        if (changed)
            return true;
    return false;
}

void PropertyPageController::markChanged(PageEditor editor)
{
    // The view hears only the transition from nothing changed to something changed, not every
    // edit.
    const bool was = isChanged();
    changed_[index(editor)] = true;
    if (!was)
        view_.changedStateChanged(true);
}

void PropertyPageController::clearChanged()
{
    const bool was = isChanged();
    changed_.fill(false);
    if (was)
        view_.changedStateChanged(false);
}

} // namespace tarn::hyperlink
