/*
 * Tests the property page that edits seven properties of one or more selected controls. The page
 * fills its lists and text boxes from the first selected object. It raises changedChanged when its
 * changed flag flips, and on apply it writes only the edited values, by property name, to each
 * selected object that still exists. PageValues captures those seven values for comparison, pick
 * and type imitate a user, and PageFixture selects two controls holding different values. Label
 * double-clicks and the placement of the logo are tested too.
 */
#include "Controls/HyperLink/hyperlink_control.h"
#include "Controls/HyperLink/property_page.h"
#include "tests/Controls/HyperLink/hyperlink_fakes.h"
#include "tests/Controls/HyperLink/windowless_host.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>

namespace tarn::hyperlink {
namespace {

using testing::WindowlessHost;

// The values the page edits, as one comparable record.
struct PageValues {
    bool autoSize;
    QString caption;
    QString captionHot;
    bool drawFocus;
    qint32 hotTracking;
    qint32 style;
    QString url;

    // Reads the seven values in field order, so the result can be compared with kFirst or kSecond.
    static PageValues of(const HyperLinkCore& c)
    {
        return {c.AutoSize(), c.Caption(), c.CaptionHot(), c.DrawFocus(), c.HotTracking(), c.Style(), c.URL()};
    }
    // Sets each property through its setter, so the control starts with exactly these values.
    void applyTo(HyperLinkCore& c) const
    {
        c.setAutoSize(autoSize);
        c.setCaption(caption);
        c.setCaptionHot(captionHot);
        c.setDrawFocus(drawFocus);
        c.setHotTracking(hotTracking);
        c.setStyle(style);
        c.setURL(url);
    }
    // Compares every field, so a stray change to any of the seven values makes a check fail.
    bool operator==(const PageValues&) const = default;
};

// Lets gtest print the whole record when two of them differ.
void PrintTo(const PageValues& v, std::ostream* os)
{
    *os << "{" << v.autoSize << ", " << v.caption.toStdString() << ", " << v.captionHot.toStdString() << ", "
        << v.drawFocus << ", " << v.hotTracking << ", " << v.style << ", " << v.url.toStdString() << "}";
}

// The two records differ in every field, so a value applied to only one control, or written where
// nothing was edited, shows up in the result.
const PageValues kFirst{false, QStringLiteral("Alpha"), QStringLiteral("Alpha!"), false, 2, 1,
                        QStringLiteral("https://alpha.example/")};
const PageValues kSecond{true, QStringLiteral("Beta"), QStringLiteral("Beta!"), true, 0, 0,
                         QStringLiteral("mailto:beta@beta.example")};

// qobject_cast returns null if that editor is not a combo box.
QComboBox* list(PropertyPage& page, PageEditor e)
{
    return qobject_cast<QComboBox*>(page.editor(e));
}

QLineEdit* textBox(PageEditor e, PropertyPage& page)
{
    return qobject_cast<QLineEdit*>(page.editor(e));
}

// What a user does in a list: picks an item.
void pick(PropertyPage& page, PageEditor e, int index)
{
    QComboBox* box = list(page, e);
    box->setCurrentIndex(index);
    // setCurrentIndex does not emit activated, since Qt emits it only on user interaction, so the
    // signal is sent here by hand the way a real pick would send it.
    emit box->activated(index);
}

// What a user does in a text box: replaces its text by typing.
void type(PropertyPage& page, PageEditor e, const QString& text)
{
    QLineEdit* box = textBox(e, page);
    // The whole text is selected first, so the typed keys replace it. keyClicks sends one key
    // event per character, so the box's edit signals fire as they do for a user.
    box->selectAll();
    QTest::keyClicks(box, text);
}

struct PageFixture {
    HyperLinkControl first;
    // The second control runs inside a windowless host of 100 by 20 pixels.
    WindowlessHost secondHost{QRect(0, 0, 100, 20)};
    PropertyPage page;

    PageFixture()
    {
        kFirst.applyTo(first.core());
        kSecond.applyTo(secondHost.control.core());
        // The values are applied before setObjects, so the page loads them from the first control.
        page.setObjects({&first, &secondHost.control});
    }
    HyperLinkCore& a() { return first.core(); }
    HyperLinkCore& b() { return secondHost.control.core(); }
};

TEST(PropertyPage, ShowsTheFirstSelectedControl)
{
    PageFixture f;
    EXPECT_EQ(f.page.windowTitle(), QStringLiteral("HyperLink"));
    EXPECT_EQ(list(f.page, PageEditor::AutoSize)->currentText(), QStringLiteral("False"));
    EXPECT_EQ(textBox(PageEditor::Caption, f.page)->text(), QStringLiteral("Alpha"));
    EXPECT_EQ(textBox(PageEditor::CaptionHot, f.page)->text(), QStringLiteral("Alpha!"));
    EXPECT_EQ(list(f.page, PageEditor::DrawFocus)->currentText(), QStringLiteral("False"));
    EXPECT_EQ(list(f.page, PageEditor::HotTracking)->currentText(), QStringLiteral("2 - Events Only"));
    EXPECT_EQ(list(f.page, PageEditor::Style)->currentText(), QStringLiteral("1 - Image"));
    EXPECT_EQ(textBox(PageEditor::URL, f.page)->text(), QStringLiteral("https://alpha.example/"));
    EXPECT_FALSE(f.page.isChanged());

    // Changing the order of the selection reloads the page from the new first object.
    f.page.setObjects({&f.secondHost.control, &f.first});
    EXPECT_EQ(list(f.page, PageEditor::AutoSize)->currentText(), QStringLiteral("True"));
    EXPECT_EQ(list(f.page, PageEditor::HotTracking)->currentText(), QStringLiteral("0 - None"));
    EXPECT_EQ(textBox(PageEditor::URL, f.page)->text(), QStringLiteral("mailto:beta@beta.example"));
}

TEST(PropertyPage, ListsHoldTheirItemsAndData)
{
    PropertyPage page;
    struct Row {
        PageEditor editor;
        QStringList texts;
        QList<int> data;
    };
    // The True/False lists carry 0 and -1 as item data; the enum lists carry their own numbers.
    const Row rows[] = {
        {PageEditor::AutoSize, {"False", "True"}, {0, -1}},
        {PageEditor::DrawFocus, {"False", "True"}, {0, -1}},
        {PageEditor::HotTracking, {"0 - None", "1 - Normal", "2 - Events Only"}, {0, 1, 2}},
        {PageEditor::Style, {"0 - Text", "1 - Image"}, {0, 1}},
    };
    for (const Row& row : rows) {
        QComboBox* box = list(page, row.editor);
        ASSERT_EQ(box->count(), row.texts.size());
        for (int i = 0; i < box->count(); ++i) {
            EXPECT_EQ(box->itemText(i), row.texts[i]);
            EXPECT_EQ(box->itemData(i).toInt(), row.data[i]);
        }
    }
    // Labels follow PageEditor order from 0 to kPageEditorCount - 1.
    const char* labels[] = {"AutoSize:", "Caption:", "CaptionHot:", "DrawFocus:", "HotTracking:", "Style:", "URL:"};
    for (int i = 0; i < kPageEditorCount; ++i)
        EXPECT_EQ(page.label(PageEditor(i))->text(), QString::fromLatin1(labels[i]));
}

struct EditRow {
    const char* what;
    std::function<void(PropertyPage&)> edit;
    std::function<void(PageValues&)> expectedChange;
};

// Applying writes what the user changed to every selected control and nothing else: the other
// controls keep their own captions and URLs.
TEST(PropertyPage, ApplyWritesOnlyTheEditedValuesToEverySelectedControl)
{
    // In the last row, picking Style 1 while the page already shows 1 still counts as an edit, so
    // the second control's style changes from 0 to 1.
    const EditRow rows[] = {
        {"AutoSize", [](auto& p) { pick(p, PageEditor::AutoSize, 1); }, [](auto& v) { v.autoSize = true; }},
        {"Caption", [](auto& p) { type(p, PageEditor::Caption, QStringLiteral("Gamma")); },
         [](auto& v) { v.caption = QStringLiteral("Gamma"); }},
        {"CaptionHot", [](auto& p) { type(p, PageEditor::CaptionHot, QStringLiteral("Hot")); },
         [](auto& v) { v.captionHot = QStringLiteral("Hot"); }},
        {"DrawFocus", [](auto& p) { pick(p, PageEditor::DrawFocus, 0); }, [](auto& v) { v.drawFocus = false; }},
        {"HotTracking", [](auto& p) { pick(p, PageEditor::HotTracking, 1); }, [](auto& v) { v.hotTracking = 1; }},
        {"Style", [](auto& p) { pick(p, PageEditor::Style, 0); }, [](auto& v) { v.style = 0; }},
        {"URL", [](auto& p) { type(p, PageEditor::URL, QStringLiteral("https://g.example/")); },
         [](auto& v) { v.url = QStringLiteral("https://g.example/"); }},
        {"a list picked at the value it shows", [](auto& p) { pick(p, PageEditor::Style, 1); },
         [](auto& v) { v.style = 1; }},
    };
    for (const EditRow& row : rows) {
        PageFixture f;
        row.edit(f.page);
        EXPECT_TRUE(f.page.isChanged()) << row.what;
        f.page.applyChanges();
        // The expected results are the starting records with only the edited field changed, in
        // both controls.
        PageValues first = kFirst;
        PageValues second = kSecond;
        row.expectedChange(first);
        row.expectedChange(second);
        EXPECT_EQ(PageValues::of(f.a()), first) << row.what;
        EXPECT_EQ(PageValues::of(f.b()), second) << row.what;
        EXPECT_FALSE(f.page.isChanged()) << row.what;
    }
}

TEST(PropertyPage, ApplyWithoutEditsChangesNothing)
{
    PageFixture f;
    QStringList notices;
    QObject::connect(&f.b(), &HyperLinkCore::propertyChanged, [&](const QString& n) { notices << n; });
    f.page.applyChanges();
    EXPECT_EQ(PageValues::of(f.b()), kSecond);
    EXPECT_TRUE(notices.isEmpty());
}

TEST(PropertyPage, ChangedFlagFollowsEditsApplyAndSelection)
{
    PageFixture f;
    QSignalSpy spy(&f.page, &PropertyPage::changedChanged);
    type(f.page, PageEditor::Caption, QStringLiteral("abc"));
    // Two edits raise one signal, because it fires when the changed flag flips, not once per edit.
    pick(f.page, PageEditor::Style, 0);
    ASSERT_EQ(spy.size(), 1);
    EXPECT_TRUE(spy.at(0).at(0).toBool());
    f.page.applyChanges();
    ASSERT_EQ(spy.size(), 2);
    EXPECT_FALSE(spy.at(1).at(0).toBool());

    type(f.page, PageEditor::URL, QStringLiteral("https://x.example/"));
    // Selecting new objects drops the unapplied URL, so the apply afterwards leaves kFirst.url in
    // place.
    f.page.setObjects({&f.first});
    EXPECT_FALSE(f.page.isChanged()) << "a new selection drops edits not applied";
    EXPECT_EQ(textBox(PageEditor::URL, f.page)->text(), f.a().URL());
    f.page.applyChanges();
    EXPECT_EQ(f.a().URL(), kFirst.url);
}

TEST(PropertyPage, ListLabelDoubleClickMovesToTheNextItem)
{
    struct Row {
        PageEditor editor;
        std::function<void(HyperLinkCore&)> setup;
        int expectedIndex;
    };
    // A double-click moves the list to the next item and wraps from the last one to the first; a
    // value that matches no item moves to item 0.
    const Row rows[] = {
        {PageEditor::Style, [](auto& c) { c.setStyle(1); }, 0},
        {PageEditor::Style, [](auto& c) { c.setStyle(0); }, 1},
        {PageEditor::HotTracking, [](auto& c) { c.setHotTracking(2); }, 0},
        {PageEditor::HotTracking, [](auto& c) { c.setHotTracking(0); }, 1},
        {PageEditor::AutoSize, [](auto& c) { c.setAutoSize(true); }, 0},
        {PageEditor::DrawFocus, [](auto& c) { c.setDrawFocus(false); }, 1},
        {PageEditor::HotTracking, [](auto& c) { c.setHotTracking(9); }, 0}, // from no item to the first
    };
    for (const Row& row : rows) {
        HyperLinkControl control;
        row.setup(control.core());
        PropertyPage page;
        page.setObjects({&control});
        page.show();
        QTest::mouseDClick(page.label(row.editor), Qt::LeftButton);
        EXPECT_EQ(list(page, row.editor)->currentIndex(), row.expectedIndex) << propertyNameOf(row.editor);
        // The move made by a double-click counts as an edit of that editor.
        EXPECT_TRUE(page.controller().isEditorChanged(row.editor));
        page.applyChanges();
        // For the True/False lists, True's data is -1, so only zero versus nonzero is compared
        // with what was applied.
        EXPECT_EQ(control.core().property(propertyNameOf(row.editor)).toInt() != 0,
                  list(page, row.editor)->currentData().toInt() != 0);
    }
}

TEST(PropertyPage, TextLabelDoubleClickSelectsTheWholeText)
{
    HyperLinkControl control;
    PropertyPage page;
    page.setObjects({&control});
    page.show();
    QTest::mouseDClick(page.label(PageEditor::URL), Qt::LeftButton);
    // A double-click on a text label selects the whole text without counting as an edit.
    EXPECT_EQ(textBox(PageEditor::URL, page)->selectedText(), control.core().URL());
    EXPECT_FALSE(page.isChanged());
}

// A value that matches no list item shows as index -1. That list is not edited here, so apply
// leaves the stored value as it was.
TEST(PropertyPage, ValueOutsideAListIsShownAsNoItemAndKept)
{
    HyperLinkControl control;
    control.core().setHotTracking(7);
    control.core().setStyle(-3);
    PropertyPage page;
    page.setObjects({&control});
    EXPECT_EQ(list(page, PageEditor::HotTracking)->currentIndex(), -1);
    EXPECT_EQ(list(page, PageEditor::Style)->currentIndex(), -1);
    type(page, PageEditor::Caption, QStringLiteral("Edited"));
    page.applyChanges();
    EXPECT_EQ(control.core().HotTracking(), 7);
    EXPECT_EQ(control.core().Style(), -3);
    EXPECT_EQ(control.core().Caption(), QStringLiteral("Edited"));
}

TEST(PropertyPage, ControlsThatWentAwayAreSkipped)
{
    // This control is deleted after it was selected; applying must still reach the control that
    // remains.
    auto* gone = new HyperLinkControl;
    HyperLinkControl kept;
    PropertyPage page;
    page.setObjects({gone, &kept});
    delete gone;
    type(page, PageEditor::Caption, QStringLiteral("Still works"));
    page.applyChanges();
    EXPECT_EQ(kept.core().Caption(), QStringLiteral("Still works"));

    // An empty selection clears the editors, and applying then has nothing to write to.
    page.setObjects({});
    EXPECT_TRUE(textBox(PageEditor::Caption, page)->text().isEmpty());
    EXPECT_EQ(list(page, PageEditor::Style)->currentIndex(), -1);
    page.applyChanges();
}

TEST(PropertyPage, AnyObjectWithTheNamedPropertiesCanBeEdited)
{
    // The page sets properties by name; an object lacking one is left alone, never given it.
    QObject plain;
    HyperLinkControl control;
    PropertyPage page;
    page.setObjects({&control, &plain});
    type(page, PageEditor::Caption, QStringLiteral("Named"));
    page.applyChanges();
    EXPECT_EQ(control.core().Caption(), QStringLiteral("Named"));
    EXPECT_FALSE(plain.property("Caption").isValid());
}

TEST(PropertyPage, LogoSitsInTheTopRightCorner)
{
    struct Row {
        int width;
        QSize logo;
        QRect background;
        QPoint logoAt;
    };
    // The background is the logo plus 3 pixels in width and 10 in height, flush with the right
    // edge: 395 - 51 = 344. The logo sits 4 pixels from the right edge at y = 5: 395 - 48 - 4 =
    // 343.
    const Row rows[] = {
        {395, {48, 48}, QRect(344, 0, 51, 58), QPoint(343, 5)},
        {600, {48, 48}, QRect(549, 0, 51, 58), QPoint(548, 5)},
        {100, {32, 20}, QRect(65, 0, 35, 30), QPoint(64, 5)},
    };
    for (const Row& row : rows) {
        const LogoPlacement p = logoPlacement(row.width, row.logo);
        EXPECT_EQ(p.background, row.background) << row.width;
        EXPECT_EQ(p.logo, row.logoAt) << row.width;
    }
    PropertyPage page;
    page.resize(500, 300);
    // QRect::right() is left + width - 1, so 499 means the background reaches the last pixel
    // column of a page 500 pixels wide.
    EXPECT_EQ(page.currentLogoPlacement().background.right(), 499);
}

} // namespace
} // namespace tarn::hyperlink
