// The HTML viewer's page on a real display, as root: its pictures are named by absolute
// paths below the machine root, into a folder of another account. A pipe there does not
// hold the run, and root's own picture behind that account's link is not shown; the
// picture beside the page is.
#include "tests/setup/dialogs/wizard_fixture.h"
#include "tests/support/local_user.h"
#include "tests/support/script_text.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>

#include <gtest/gtest.h>

#include <cstdlib>

#include <sys/stat.h>
#include <unistd.h>

using tarn::setup::ScriptOutcome;
using namespace tarn::setup::testing;

namespace {

const QByteArray kPageForm = R"(object Page: TPoolTemplate
  ClientWidth = 400
  ClientHeight = 300
  object htmInfo: THTMLViewer
    Left = 0
    Top = 0
    Width = 400
    Height = 250
    Tag = 1
  end
  object btnNext: TButton
    Left = 300
    Top = 260
    Width = 90
    Height = 30
    Caption = 'Next'
    Tag = 1
  end
end
)";

// Whether some pixel has the colour, near enough for a display of few colours (the X
// server of xvfb-run has 8 bits per pixel unless told otherwise).
bool shows(const QImage& shot, QRgb colour)
{
    const auto near = [](int a, int b) { return std::abs(a - b) < 64; };
    for (int y = 0; y < shot.height(); ++y) {
        for (int x = 0; x < shot.width(); ++x) {
            const QRgb pixel = shot.pixel(x, y);
            if (near(qRed(pixel), qRed(colour)) && near(qGreen(pixel), qGreen(colour)) && near(qBlue(pixel), qBlue(colour)))
                return true;
        }
    }
    return false;
}

bool savePicture(const QString& file, QRgb colour)
{
    QImage picture(40, 40, QImage::Format_RGB32);
    picture.fill(colour);
    return picture.save(file);
}

// The viewer's area as the X server holds it, once the picture beside the page shows
// there (or the wait gives up).
QImage viewerOnScreen(PoolTemplate& form, QRgb shownColour)
{
    QWidget* viewport = static_cast<QTextBrowser*>(Control(form, "htmInfo").widget())->viewport();
    QWidget* window = form.window();
    if (!QTest::qWaitForWindowExposed(window))
        return {};
    const QPoint at = viewport->mapTo(window, QPoint());
    QImage shot;
    const QDeadlineTimer patience(60000);
    while (!patience.hasExpired()) {
        shot = window->screen()->grabWindow(window->winId(), at.x(), at.y(), viewport->width(), viewport->height()).toImage();
        if (shows(shot, shownColour))
            break;
        QTest::qWait(20);
    }
    return shot;
}

} // namespace

TEST(PagePicturesOnScreen, APipeHoldsNothingAndNothingBehindAnotherAccountsLinkShows)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << "the page is painted by a real display's routine here; the offscreen one is tested beside the "
                        "other controls";
    if (::geteuid() != 0)
        GTEST_SKIP() << "root's picture behind another account's link needs root, and the account";
    tarn::testing::LocalUser account(QStringLiteral("ff"));
    if (!account.exists())
        GTEST_SKIP() << "useradd could not make the test user";
    constexpr QRgb kBeside = qRgb(0, 200, 0);
    constexpr QRgb kRootsOwn = qRgb(220, 0, 0);
    QTemporaryDir rootOnly; // 0700, root's
    ASSERT_TRUE(savePicture(rootOnly.filePath("secret.png"), kRootsOwn));
    ASSERT_EQ(::chmod(QFile::encodeName(rootOnly.filePath("secret.png")).constData(), 0600), 0);

    struct Case {
        const char* name;
        const char* picture; // in the account's folder
    };
    const Case cases[] = {{"a pipe", "pipe.png"}, {"root's picture behind the account's link", "planted/secret.png"}};
    for (const Case& c : cases) {
        WizardRun w;
        w.addDialog("Page", kPageForm);
        const QString folder = w.rootNative() + "/drive_c/ff";
        ASSERT_TRUE(QDir().mkpath(folder));
        ASSERT_EQ(::mkfifo(QFile::encodeName(folder + "/pipe.png").constData(), 0644), 0);
        ASSERT_TRUE(QFile::link(rootOnly.path(), folder + "/planted"));
        for (const QString& name : {folder + "/pipe.png", folder + "/planted", folder})
            ASSERT_EQ(::lchown(QFile::encodeName(name).constData(), account.uid(), account.gid()), 0);
        ASSERT_TRUE(savePicture(w.supportNative() + "pic.png", kBeside));
        const QString bad = folder + u'/' + QLatin1String(c.picture);
        w.addSupportFile("index.htm", ("<html><body><img src=\"" + bad.toHtmlEscaped() + "\"><img src=\"pic.png\"><img src=\""
                                       + bad.toHtmlEscaped() + "\"></body></html>")
                                          .toUtf8());
        QImage shot;
        w.then([&](PoolTemplate& form) {
            shot = viewerOnScreen(form, kBeside);
            Click(form, "btnNext");
        });
        // Ends at all: a page that opened the pipe by its name would wait for a writer.
        EXPECT_EQ(w.run(Cmd("Display Dialog", {"Page", "RES", "TRUE"})), ScriptOutcome::Finished) << c.name;
        EXPECT_EQ(w.stepsLeft(), 0) << c.name;
        EXPECT_TRUE(shows(shot, kBeside)) << c.name << ": the picture beside the page is not on screen";
        EXPECT_FALSE(shows(shot, kRootsOwn)) << c.name << ": root's picture is on screen";
    }
}
