/*
 * Tests the about box: its fixed texts and fonts, and where the build label sits inside the logo
 * panel. It checks that the link label passes its target to an injected opener. It also checks
 * that closing a modal box only hides it, while the control's About call parents, shows and
 * finally deletes the box. Modal runs are driven through whenModal, which queues an action for the
 * event loop that DoModal itself runs.
 */
#include "Controls/HyperLink/about_box.h"
#include "Controls/HyperLink/hyperlink_control.h"
#include "tests/Controls/HyperLink/hyperlink_fakes.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace tarn::hyperlink {
namespace {

using testing::RecordingOpener;

QLabel* labelNamed(QWidget& box, const char* name)
{
    return box.findChild<QLabel*>(QString::fromLatin1(name));
}

// Runs an action on the modal box once it is up.
void whenModal(std::function<void(AboutBox*)> action)
{
    // A zero timer fires only once an event loop turns, which here is DoModal's loop, so whenModal
    // must be called before DoModal; ASSERT_NE returns only from this lambda, not from the test.
    QTimer::singleShot(0, [action] {
        auto* box = qobject_cast<AboutBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        action(box);
    });
}

TEST(AboutBox, ShowsProductVersionAndBuild)
{
    AboutBox box;
    EXPECT_EQ(box.windowTitle(), QStringLiteral("About Ondrel HyperLink Controls"));
    EXPECT_EQ(labelNamed(box, "lblAppName")->text(), QStringLiteral("Ondrel HyperLink Controls"));
    EXPECT_EQ(labelNamed(box, "lblAppVersion")->text(), QStringLiteral("Version 1.00"));
    EXPECT_EQ(labelNamed(box, "lblBuild")->text(), QStringLiteral("1.00.0025"));
    EXPECT_TRUE(labelNamed(box, "lblAppName")->font().bold());
    EXPECT_TRUE(labelNamed(box, "lblAppVersion")->font().bold());
    EXPECT_FALSE(labelNamed(box, "lblCopyright0")->font().bold());
    EXPECT_EQ(box.findChild<QPushButton*>(QStringLiteral("cmdOK"))->text(), QStringLiteral("OK"));
    EXPECT_TRUE(box.findChild<QPushButton*>(QStringLiteral("cmdOK"))->isDefault());
}

TEST(AboutBox, BuildLabelSitsTenPixelsFromThePanelCorner)
{
    AboutBox box;
    auto* panel = box.findChild<QWidget*>(QStringLiteral("picLogoBG"));
    QLabel* build = labelNamed(box, "lblBuild");
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(build->parentWidget(), panel);
    EXPECT_EQ(panel->height(), box.contentsRect().height());
    // Both gaps run from the label's right and bottom edges to the panel's; the label is the
    // panel's child, so all values share panel coordinates.
    EXPECT_EQ(panel->width() - (build->x() + build->width()), 10);
    EXPECT_EQ(panel->height() - (build->y() + build->height()), 10);
}

TEST(AboutBox, LinkOpensTheMakersPage)
{
    auto opener = std::make_shared<RecordingOpener>();
    AboutBox box(opener);
    box.show();
    QTest::mouseClick(labelNamed(box, "lblURL"), Qt::LeftButton);
    ASSERT_EQ(opener->opened.size(), 1);
    EXPECT_EQ(opener->opened.first(), QUrl(box.linkTarget()));
    EXPECT_TRUE(isOpenableUrl(box.linkTarget()));
}

TEST(AboutBox, OkAndTheCloseButtonOnlyHideTheBox)
{
    const std::function<void(AboutBox*)> closers[] = {
        [](AboutBox* box) { box->findChild<QPushButton*>(QStringLiteral("cmdOK"))->click(); },
        [](AboutBox* box) { box->close(); },
    };
    // One row closes through the default button, the other as the title bar's close does; each
    // uses a fresh box.
    for (const auto& closeIt : closers) {
        AboutBox box;
        whenModal(closeIt);
        // Returns only after the queued closer has run inside its loop.
        box.DoModal(nullptr);
        EXPECT_FALSE(box.isVisible());
    }
}

TEST(AboutBox, AboutShowsTheBoxOwnedByTheControlAndUnloadsIt)
{
    HyperLinkControl control;
    control.show();
    QPointer<AboutBox> seen;
    QWidget* owner = nullptr;
    whenModal([&](AboutBox* box) {
        seen = box;
        owner = box->parentWidget();
        box->close();
        // While the action runs the box still exists; the QPointer turns null only when About
        // deletes the box after its modal loop ends.
        EXPECT_NE(seen, nullptr) << "closing hides the box but keeps it";
    });
    control.About();
    EXPECT_EQ(owner, control.window());
    EXPECT_TRUE(seen.isNull()) << "About unloads the box after it was closed";
}

} // namespace
} // namespace tarn::hyperlink
