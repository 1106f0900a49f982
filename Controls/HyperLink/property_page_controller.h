#pragma once
// The logic of the HyperLinkPage property page, apart from its widgets: it shows the first
// selected control's values and applies the user's edits to every selected control. Only the
// editors the user changed are applied, so the other selected controls keep their own values.
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <array>

namespace tarn::hyperlink {

enum class PageEditor { AutoSize, Caption, CaptionHot, DrawFocus, HotTracking, Style, URL };
inline constexpr int kPageEditorCount = 7;

struct ListItem {
    QString text;
    int data;
};

// The property an editor edits, by name.
const char* propertyNameOf(PageEditor editor);
bool isListEditor(PageEditor editor);
// The items of a list editor; empty for a text editor.
const QList<ListItem>& listItems(PageEditor editor);

class PropertyPageView {
public:
    virtual ~PropertyPageView() = default;
    virtual void showListIndex(PageEditor editor, int index) = 0; // -1: no item selected
    virtual void showText(PageEditor editor, const QString& text) = 0;
    virtual void selectAllText(PageEditor editor) = 0;
    virtual void focusEditor(PageEditor editor) = 0;
    virtual void changedStateChanged(bool changed) = 0;
};

class PropertyPageController {
public:
    explicit PropertyPageController(PropertyPageView& view);

    // The container selected other controls (the page's SelectionChanged).
    void setObjects(const QList<QObject*>& objects);
    QList<QObject*> objects() const;

    // The user's edits.
    void textEdited(PageEditor editor, const QString& text);
    void listClicked(PageEditor editor, int index);
    void labelDoubleClicked(PageEditor editor);

    // Writes the changed editors' values to every selected control, in the selection's order.
    void ApplyChanges();

    bool isChanged() const;
    bool isEditorChanged(PageEditor editor) const { return changed_[index(editor)]; }
    int listIndex(PageEditor editor) const { return listIndex_[index(editor)]; }
    QString text(PageEditor editor) const { return text_[index(editor)]; }

private:
    static int index(PageEditor editor) { return int(editor); }
    void markChanged(PageEditor editor);
    void clearChanged();

    PropertyPageView& view_;
    QList<QPointer<QObject>> selection_;
    std::array<int, kPageEditorCount> listIndex_{};
    std::array<QString, kPageEditorCount> text_{};
    std::array<bool, kPageEditorCount> changed_{};
};

} // namespace tarn::hyperlink
