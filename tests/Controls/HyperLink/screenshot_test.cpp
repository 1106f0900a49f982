// Pictures of the controls and the page for people to look at; written into the build folder.
#include "Controls/HyperLink/about_box.h"
#include "Controls/HyperLink/hyperlink_control.h"
#include "Controls/HyperLink/property_page.h"
#include "tests/Controls/HyperLink/hyperlink_fakes.h"
#include "tests/Controls/HyperLink/windowless_host.h"

#include <QDir>
#include <QImage>
#include <gtest/gtest.h>

namespace tarn::hyperlink {
namespace {

using testing::CoreFakes;
using testing::WindowlessHost;

// TARN_SCREENSHOT_DIR is a build-time string macro. `mkpath` creates the folder when it is
// missing, and the result has the form "dir/name.png".
QString screenshotPath(const char* name)
{
    const QString dir = QStringLiteral(TARN_SCREENSHOT_DIR);
    QDir().mkpath(dir);
    return dir + QLatin1Char('/') + QString::fromLatin1(name) + QStringLiteral(".png");
}

// A failed save is only a failed expectation, and the grabbed image is still returned for
// comparison.
QImage save(QWidget& widget, const char* name)
{
    const QImage image = widget.grab().toImage();
    EXPECT_TRUE(image.save(screenshotPath(name))) << name;
    return image;
}

// The hot state is reached by placing the fake cursor at the centre of the hit rectangle and then
// ticking the fake ticker. If the core is still not hot, the ASSERT ends only this helper, not the
// calling test.
void makeHot(HyperLinkCore& core, CoreFakes& fakes)
{
    fakes.cursor->moveInside(core.GetHitRect().center());
    fakes.ticker->tick();
    ASSERT_TRUE(core.isHot());
}

// Both looks get the same caption. The only difference between the normal and hot pictures then
// comes from the underlined hot font, made by copying the normal font.
void styleLink(HyperLinkCore& core)
{
    core.setCaption(QStringLiteral("Visit the support pages"));
    core.setCaptionHot(QStringLiteral("Visit the support pages"));
    auto hotFont = FontObject::create(core.Font()->font());
    hotFont->setUnderline(true);
    core.setFontHot(hotFont);
}

TEST(Screenshots, WindowedControlNormalAndHot)
{
    HyperLinkControl control;
    CoreFakes fakes;
    fakes.install(control.core());
    styleLink(control.core());
    control.show();
    const QImage normal = save(control, "hyperlink_windowed_normal");
    makeHot(control.core(), fakes);
    const QImage hot = save(control, "hyperlink_windowed_hot");
    // The hot picture must differ from the normal one, which proves the hot look reached the drawn
    // widget.
    EXPECT_NE(normal, hot);
}

TEST(Screenshots, WindowlessControlNormalAndHot)
{
    // The host constructor sizes the window to 400x200. It is resized here after construction to
    // frame the control.
    WindowlessHost host(QRect(20, 20, 300, 60));
    host.resize(260, 64);
    CoreFakes fakes;
    fakes.install(host.control.core());
    styleLink(host.control.core());
    host.show();
    const QImage normal = save(host, "hyperlink_windowless_normal");
    makeHot(host.control.core(), fakes);
    const QImage hot = save(host, "hyperlink_windowless_hot");
    EXPECT_NE(normal, hot);
}

TEST(Screenshots, PropertyPageAndAboutBox)
{
    HyperLinkControl control;
    PropertyPage page;
    page.setObjects({&control});
    page.show();
    const QImage image = save(page, "hyperlink_property_page");
    // `grab()` produces device pixels, so the expected size is the page's design size scaled by
    // the device pixel ratio.
    EXPECT_EQ(image.size(), PropertyPage::kDesignSize * page.devicePixelRatio());

    AboutBox box;
    box.show();
    save(box, "hyperlink_about_box");
}

} // namespace
} // namespace tarn::hyperlink
