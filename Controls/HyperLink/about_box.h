#pragma once
// dlgAbout: the library's about box, shown modally by a control's About.
#include "Controls/HyperLink/url_opening.h"

#include <QDialog>
#include <memory>

class QLabel;
class QPushButton;
class QWidget;

namespace tarn::hyperlink {

class AboutBox : public QDialog {
    Q_OBJECT

public:
    static constexpr QSize kSize{475, 307};
    static QString versionText(); // "Version 1.00"
    static QString buildText();   // "1.00.0025"

    explicit AboutBox(std::shared_ptr<UrlOpener> opener = desktopUrlOpener(), QWidget* parent = nullptr);
    ~AboutBox() override;

    // Shows the box modally, owned by the owner's window; returns when the box is hidden.
    void DoModal(QWidget* owner);
    // What a click on the link label does.
    OpenResult openLink();
    QString linkTarget() const;

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::shared_ptr<UrlOpener> opener_;
    QWidget* picLogoBG_ = nullptr;
    QLabel* lblBuild_ = nullptr;
    QLabel* lblURL_ = nullptr;
    QPushButton* cmdOK_ = nullptr;
};

} // namespace tarn::hyperlink
