// The HTML viewer's widget. The pictures and style sheets of its page are read through
// their folder's handle (below the machine root reached from the root's held handle),
// only regular files of bounded size and without waiting on a pipe; nothing is fetched
// from any other place, and the pictures are laid out and painted from what is read
// alone (page_pictures.h). Its links are left to the dialog.
#pragma once

#include <QString>
#include <QTextBrowser>
#include <QUrl>
#include <QVariant>

namespace tarn::setup::dialogs {

class PageBrowser : public QTextBrowser {
    Q_OBJECT

public:
    explicit PageBrowser(QWidget* parent);

    // The folder the page's relative names start from.
    void SetPageFolder(const QString& nativeFolder) { pageFolder_ = nativeFolder; }

    QVariant loadResource(int type, const QUrl& name) override;

private:
    QString pageFolder_;
};

// The native file a resource name of a page in `pageFolderNative` stands for: a
// relative or absolute name, or a file address; empty for any other address.
QString PageResourcePath(const QUrl& name, const QString& pageFolderNative);

} // namespace tarn::setup::dialogs
