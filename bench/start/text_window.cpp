// The peer on like terms for programs whose first window shows text: the bare window
// with one line of text in it, sized around its text as a laid-out window is, so that
// the text is measured before the window is shown. Measuring text is what costs a Qt
// program its font configuration, its font database and a font engine, which the empty
// window never loads (and a window given its size outright loads only when it paints,
// after it is shown).
#include <QApplication>
#include <QLabel>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QLabel window(QStringLiteral("A window with one line of text"));
    window.setAlignment(Qt::AlignCenter);
    window.setWindowTitle(QStringLiteral("Text window"));
    window.setMinimumSize(640, 480);
    window.show();
    return app.exec();
}
