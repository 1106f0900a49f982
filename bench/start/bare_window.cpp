// The peer of the first-start benchmark: a Qt program that shows one empty window with
// a title, as little as a Qt program with a window can do.
#include <QApplication>
#include <QWidget>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Bare window"));
    window.resize(640, 480);
    window.show();
    return app.exec();
}
