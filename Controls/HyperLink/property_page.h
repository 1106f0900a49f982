#pragma once
// HyperLinkPage: the property page a container shows to edit the main properties of one or
// more selected hyperlink controls. The widgets only show and forward; the rules live in
// PropertyPageController.
#include "Controls/HyperLink/property_page_controller.h"
#include "Controls/HyperLink/server_lifetime.h"

#include <QWidget>
#include <array>

class QComboBox;
class QLabel;
class QLineEdit;

namespace tarn::hyperlink {

// Where the logo and its background go for a page of the given width.
struct LogoPlacement {
    QRect background;
    QPoint logo;
};
LogoPlacement logoPlacement(int pageWidth, const QSize& logoSize);

class PropertyPage : public QWidget, private PropertyPageView {
    Q_OBJECT

public:
    static constexpr QSize kDesignSize{395, 227};
    static constexpr int kLogoSize = 48;

    explicit PropertyPage(QWidget* parent = nullptr);
    ~PropertyPage() override;

    void setObjects(const QList<QObject*>& objects) { controller_.setObjects(objects); }
    void applyChanges() { controller_.ApplyChanges(); }
    bool isChanged() const { return controller_.isChanged(); }
    PropertyPageController& controller() { return controller_; }

    QLabel* label(PageEditor editor) const { return labels_[int(editor)]; }
    QWidget* editor(PageEditor editor) const { return editors_[int(editor)]; }
    LogoPlacement currentLogoPlacement() const;

signals:
    // The container's "changed" flag: true while there are edits not yet applied.
    void changedChanged(bool changed);

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showListIndex(PageEditor editor, int index) override;
    void showText(PageEditor editor, const QString& text) override;
    void selectAllText(PageEditor editor) override;
    void focusEditor(PageEditor editor) override;
    void changedStateChanged(bool changed) override;

    ServerObjectCount lifetime_;
    PropertyPageController controller_;
    std::array<QLabel*, kPageEditorCount> labels_{};
    std::array<QWidget*, kPageEditorCount> editors_{};
};

} // namespace tarn::hyperlink
