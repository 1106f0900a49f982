// A test probe loaded into an installed TarnQ750 with LD_PRELOAD: it drives the program
// the way a user does (menu, password, port dialog) and writes what it saw into a
// report file, so a test can run the very program the setup installed.
//   TARN_PROBE_REPORT    the report file (the probe does nothing without it)
//   TARN_PROBE_PASSWORD  the password to log on with; without it the probe only notes
//                        that the program started, and ends it
//   TARN_PROBE_PORT      the port number to choose in the port dialog; without it the
//                        dialog's own choice stays
// The report has one "name=value" line per finding: "program", "folder" (the working
// folder it started in), then "port" (the port the dialog offered or was given), "logon"
// (the connection opened), "title", "box <name>" for every text box of the screen in
// front, and "ended" once the probe ends the program.
#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMainWindow>
#include <QPointer>
#include <QSaveFile>
#include <QTest>
#include <QTimer>

namespace {

class Probe : public QObject {
public:
    Probe(QString report, QString password) : report_(std::move(report)), password_(std::move(password))
    {
        QCoreApplication::instance()->installEventFilter(this);
        timer_.setInterval(50);
        connect(&timer_, &QTimer::timeout, this, &Probe::look);
        timer_.start();
        note(QStringLiteral("program"), QCoreApplication::applicationFilePath());
        note(QStringLiteral("folder"), QDir::currentPath());
    }

protected:
    // Dialogs are answered once their own event loop runs.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Show)
            return false;
        auto* dialog = qobject_cast<QDialog*>(watched);
        if (!dialog)
            return false;
        const QByteArray kind = dialog->metaObject()->className();
        QPointer<QDialog> guarded(dialog);
        if (kind == "tarn::link::PasswordDialog") {
            QTimer::singleShot(0, this, [this, guarded] {
                if (!guarded)
                    return;
                if (auto* box = guarded->findChild<QLineEdit*>(QStringLiteral("txtPassword"))) {
                    box->setFocus();
                    QTest::keyClicks(box, password_);
                    QTest::keyClick(box, Qt::Key_Return);
                }
            });
        } else if (kind == "tarn::link::CommunicationsDialog") {
            QTimer::singleShot(0, this, [this, guarded] {
                if (!guarded)
                    return;
                if (auto* ports = guarded->findChild<QComboBox*>(QStringLiteral("cmbCommPort"))) {
                    bool given = false;
                    const int port = qEnvironmentVariableIntValue("TARN_PROBE_PORT", &given);
                    if (given && port >= 1 && port <= ports->count()) {
                        ports->setCurrentIndex(port - 1);
                        emit ports->activated(port - 1); // as a user's pick
                    }
                    note(QStringLiteral("port"), ports->currentText());
                }
                if (auto* initialize = guarded->findChild<QAbstractButton*>(QStringLiteral("btnInitalize")))
                    initialize->click();
            });
        }
        return false;
    }

private:
    QMainWindow* mainWindow() const
    {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* main = qobject_cast<QMainWindow*>(w); main && main->isVisible())
                return main;
        return nullptr;
    }

    // Once the main window shows and the splash is gone, the user goes to work.
    void look()
    {
        QMainWindow* main = mainWindow();
        if (!main || QApplication::activeModalWidget())
            return;
        timer_.stop();
        if (password_.isEmpty()) {
            note(QStringLiteral("ended"), QStringLiteral("1"));
            QCoreApplication::exit(0);
            return;
        }
        auto action = [main](const char* name) { return main->findChild<QAction*>(QLatin1String(name)); };
        if (QAction* open = action("mnuCommOpenASCII"))
            open->trigger(); // returns once the logon and its read of all settings ended
        QAction* close = action("mnuCommClose");
        note(QStringLiteral("logon"), close && close->isEnabled() ? QStringLiteral("1") : QStringLiteral("0"));
        note(QStringLiteral("title"), main->windowTitle());
        for (QLineEdit* box : main->findChildren<QLineEdit*>())
            if (box->isVisible() && !box->objectName().isEmpty())
                note(QStringLiteral("box ") + box->objectName(), box->text());
        // Ended from here: File > Exit would ask about the regulator's memory in a box that
        // no user answers on the offscreen platform.
        note(QStringLiteral("ended"), QStringLiteral("1"));
        QCoreApplication::exit(0);
    }

    // Each finding reaches the file at once: a program that hangs still tells how far it got.
    void note(const QString& name, const QString& value)
    {
        QString line = value;
        line.replace(QLatin1Char('\n'), QLatin1Char(' '));
        lines_ += (name + QLatin1Char('=') + line + QLatin1Char('\n')).toUtf8();
        QSaveFile out(report_);
        if (out.open(QIODevice::WriteOnly) && out.write(lines_) == lines_.size())
            out.commit();
    }

    QString report_;
    QString password_;
    QByteArray lines_;
    QTimer timer_;
};

void startProbe()
{
    const QString report = qEnvironmentVariable("TARN_PROBE_REPORT");
    if (report.isEmpty())
        return;
    // Programs the probed one starts do not inherit it.
    qunsetenv("LD_PRELOAD");
    new Probe(report, qEnvironmentVariable("TARN_PROBE_PASSWORD"));
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(startProbe)
