// Shared main for every GoogleTest program: widgets need a QApplication, and tests
// never open a real display nor reach the real desktop's folders (installed packages
// export their menu entries into the desktop's applications folders).
#include <QApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    const QTemporaryDir desktop;
    if (!desktop.isValid())
        return 1;
    qputenv("XDG_DATA_HOME", QFile::encodeName(desktop.filePath(QStringLiteral("user"))));
    // The system's folders stay behind the temporary one, for what Qt itself looks up there.
    const QByteArray systemDirs = qgetenv("XDG_DATA_DIRS");
    qputenv("XDG_DATA_DIRS", QFile::encodeName(desktop.filePath(QStringLiteral("system"))) + ':'
                                 + (systemDirs.isEmpty() ? QByteArray("/usr/local/share:/usr/share") : systemDirs));
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
