/*
 * A process-wide count of scopes sets the wait cursor when it first rises from zero and restores
 * it when it falls back to zero.
 */
#include "platform/ui/busy_pointer.h"

#include <QCursor>
#include <QGuiApplication>

namespace tarn::ui {

namespace {

int g_busyScopes = 0;

bool hasGui()
{
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr;
}

} // namespace

BusyPointer::BusyPointer()
{
    if (g_busyScopes++ == 0 && hasGui())
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
}

BusyPointer::~BusyPointer()
{
    release();
}

void BusyPointer::release()
{
    // held_ lets release() and the destructor drop the count only once per scope.
    if (!held_)
        return;
    held_ = false;
    if (--g_busyScopes == 0 && hasGui())
        QGuiApplication::restoreOverrideCursor();
}

bool BusyPointer::isBusy()
{
    return g_busyScopes > 0;
}

} // namespace tarn::ui
