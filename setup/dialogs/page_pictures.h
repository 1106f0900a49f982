// How the HTML viewer's widget lays out and paints the pictures of its page: from what
// the document's resource gives (the widget's own loadResource(), which reads through
// the root's routine) and from nothing else. The document's usual picture handler opens
// a picture's name by path itself whenever the resource gives no picture, and on a
// screen of more than one device pixel per point it also looks for a "@2x" file by path:
// a pipe there would hold the run, and a link another account put there would show what
// it leads to.
#pragma once

#include <QObject>
#include <QPixmap>
#include <QSizeF>
#include <QTextObjectInterface>

class QTextDocument;

namespace tarn::setup::dialogs {

class PagePictures : public QObject, public QTextObjectInterface {
    Q_OBJECT
    Q_INTERFACES(QTextObjectInterface)

public:
    using QObject::QObject;

    // A picture the resource does not give takes no room and shows nothing, unless the
    // page gives it a width and height.
    QSizeF intrinsicSize(QTextDocument* document, int position, const QTextFormat& format) override;
    void drawObject(QPainter* painter, const QRectF& rect, QTextDocument* document, int position,
                    const QTextFormat& format) override;

private:
    static QPixmap pictureOf(QTextDocument* document, const QTextFormat& format);
};

} // namespace tarn::setup::dialogs
