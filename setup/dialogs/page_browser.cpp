#include "setup/dialogs/page_browser.h"

#include "platform/paths/native_files.h"
#include "setup/dialogs/page_pictures.h"

#include <QByteArray>
#include <QAbstractTextDocumentLayout>
#include <QDir>
#include <QTextFormat>

#include <optional>

namespace tarn::setup::dialogs {

namespace {

// Far above any picture a setup page shows.
constexpr qint64 kPageResourceSizeLimit = 32 * 1024 * 1024;

} // namespace

PageBrowser::PageBrowser(QWidget* parent)
    : QTextBrowser(parent)
{
    // Links are the dialog's to follow (see the hot-spot handler), never Qt's.
    setOpenLinks(false);
    setOpenExternalLinks(false);
    // Its pictures are laid out and painted from loadResource() alone, never opened by
    // their names (page_pictures.h).
    document()->documentLayout()->registerHandler(QTextFormat::ImageObject, new PagePictures(this));
}

QVariant PageBrowser::loadResource(int, const QUrl& name)
{
    // Never an empty answer: the document would then open the name by path itself,
    // waiting on a pipe and following any link. No bytes is a picture that does not show.
    const QVariant nothing = QVariant(QByteArray());
    const QString file = PageResourcePath(name, pageFolder_);
    if (file.isEmpty())
        return nothing;
    const std::optional<QByteArray> read = tarn::paths::ReadWholeFileAt(file, kPageResourceSizeLimit, nullptr);
    return read ? QVariant(*read) : nothing;
}

QString PageResourcePath(const QUrl& name, const QString& pageFolderNative)
{
    QString path;
    if (name.isLocalFile())
        path = name.toLocalFile();
    else if (name.scheme().isEmpty())
        path = name.path(QUrl::FullyDecoded);
    if (path.isEmpty() || (pageFolderNative.isEmpty() && QDir::isRelativePath(path)))
        return {};
    return QDir::cleanPath(QDir(pageFolderNative).absoluteFilePath(path));
}

} // namespace tarn::setup::dialogs
