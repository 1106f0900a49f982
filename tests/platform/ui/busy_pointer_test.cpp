/*
 * BusyPointer shows the wait cursor as a stack-free count of live scopes. The cursor appears with
 * the first scope, stays while any scope lives, and is removed when the last one ends.
 */
#include "platform/ui/busy_pointer.h"

#include <gtest/gtest.h>

#include <QCursor>
#include <QGuiApplication>

using tarn::ui::BusyPointer;

namespace {

bool hourglassShown()
{
    const QCursor* cursor = QGuiApplication::overrideCursor();
    return cursor != nullptr && cursor->shape() == Qt::WaitCursor;
}

} // namespace

TEST(BusyPointer, NestedScopesKeepTheHourglassUntilTheLastEnds)
{
    ASSERT_FALSE(BusyPointer::isBusy());
    {
        BusyPointer outer;
        EXPECT_TRUE(BusyPointer::isBusy());
        EXPECT_TRUE(hourglassShown());
        {
            BusyPointer inner;
            EXPECT_TRUE(BusyPointer::isBusy());
        }
        EXPECT_TRUE(BusyPointer::isBusy());
        EXPECT_TRUE(hourglassShown());
    }
    EXPECT_FALSE(BusyPointer::isBusy());
    // No override cursor is left afterwards, so the nested scopes did not leave an extra cursor on
    // Qt's stack.
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST(BusyPointer, ReleaseEndsTheScopeEarlyAndOnlyOnce)
{
    BusyPointer pointer;
    // release ends this scope before its destructor runs. The second release and the destructor
    // then change nothing, so a later scope still switches the cursor on and off cleanly.
    pointer.release();
    EXPECT_FALSE(BusyPointer::isBusy());
    pointer.release();
    {
        BusyPointer other;
        EXPECT_TRUE(BusyPointer::isBusy());
    }
    EXPECT_FALSE(BusyPointer::isBusy());
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}
