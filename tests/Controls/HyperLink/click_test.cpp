/*
 * Tests the core's OpenURL path. Click is emitted once, with cancel false, before anything is
 * opened. Any handler may set cancel to stop the open. Only http, https and mailto addresses that
 * have something after the scheme reach the fake opener, and they arrive trimmed of surrounding
 * spaces.
 */
#include "tests/Controls/HyperLink/hyperlink_fakes.h"

#include <gtest/gtest.h>

namespace tarn::hyperlink {
namespace {

using testing::CoreOnFakes;

struct UrlRow {
    const char* url;
    bool opens;
};

// Schemes match without case and outer spaces are ignored; a host with no scheme, an http address
// with no host, a mailto with no recipient and a host containing a space are all refused.
const UrlRow kUrls[] = {
    {"https://www.ondrel.example/", true},
    {"http://www.ondrel.example", true},
    {"HTTPS://WWW.ONDREL.EXAMPLE/Products?id=7#top", true},
    {"  https://www.ondrel.example/  ", true},
    {"mailto:sales@ondrel.example", true},
    {"MailTo:sales@ondrel.example?subject=Hello", true},
    {"http://192.0.2.7:8080/status", true},
    {"file:///etc/passwd", false},
    {"C:\\Windows\\System32\\calc.exe", false},
    {"/usr/bin/xterm", false},
    {"xterm -e sh", false},
    {"javascript:alert(1)", false},
    {"ftp://ftp.ondrel.example/", false},
    {"smb://server/share", false},
    {"www.ondrel.example", false},
    {"", false},
    {"http://", false},
    {"https:///path-only", false},
    {"mailto:", false},
    {"http://exa mple.example/", false},
};

TEST(Click, OpensOnlyWebAndMailAddresses)
{
    for (const UrlRow& row : kUrls) {
        CoreOnFakes link;
        int clicks = 0;
        QObject::connect(&link.core, &HyperLinkCore::Click, [&clicks](bool&) { ++clicks; });
        link.core.setURL(QString::fromUtf8(row.url));
        const OpenResult result = link.core.OpenURL();
        // Click is raised for refused addresses too, so a handler sees every attempt.
        EXPECT_EQ(clicks, 1) << row.url;
        EXPECT_EQ(result, row.opens ? OpenResult::Opened : OpenResult::Refused) << row.url;
        ASSERT_EQ(link.fakes.opener->opened.size(), row.opens ? 1 : 0) << row.url;
        if (row.opens) {
            // The opener gets the trimmed text, not the text as set.
            EXPECT_EQ(link.fakes.opener->opened.first(), QUrl(QString::fromUtf8(row.url).trimmed())) << row.url;
        }
        EXPECT_EQ(isOpenableUrl(QString::fromUtf8(row.url)), row.opens) << row.url;
    }
}

TEST(Click, CancelOpensNothing)
{
    CoreOnFakes link;
    QObject::connect(&link.core, &HyperLinkCore::Click, [](bool& cancel) { cancel = true; });
    // No URL is set here, so the core's default URL is the one being cancelled.
    EXPECT_EQ(link.core.OpenURL(), OpenResult::Cancelled);
    EXPECT_TRUE(link.fakes.opener->opened.isEmpty());
}

TEST(Click, RaisedBeforeTheUrlOpensWithCancelFalse)
{
    CoreOnFakes link;
    bool cancelSeen = true;
    qsizetype openedBefore = -1;
    QObject::connect(&link.core, &HyperLinkCore::Click, [&](bool& cancel) {
        cancelSeen = cancel;
        openedBefore = link.fakes.opener->opened.size();
    });
    EXPECT_EQ(link.core.OpenURL(), OpenResult::Opened);
    EXPECT_FALSE(cancelSeen);
    EXPECT_EQ(openedBefore, 0);
    // With no URL set, the default URL is what opens.
    EXPECT_EQ(link.fakes.opener->opened, QList<QUrl>{QUrl(HyperLinkCore::defaultURL())});
}

TEST(Click, AnyHandlerThatCancelsWins)
{
    CoreOnFakes link;
    // Handlers run in connect order and share one bool; the second handler leaves it untouched, so
    // the true set by the first comes back to OpenURL.
    QObject::connect(&link.core, &HyperLinkCore::Click, [](bool& cancel) { cancel = true; });
    QObject::connect(&link.core, &HyperLinkCore::Click, [](bool&) {});
    EXPECT_EQ(link.core.OpenURL(), OpenResult::Cancelled);
    EXPECT_TRUE(link.fakes.opener->opened.isEmpty());
}

} // namespace
} // namespace tarn::hyperlink
