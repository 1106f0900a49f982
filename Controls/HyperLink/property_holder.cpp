/*
 * Maps a selected object to the one whose named properties the page reads and writes: a windowed
 * or windowless hyperlink control's shared core, or else the object itself.
 */
#include "Controls/HyperLink/property_holder.h"

#include "Controls/HyperLink/hyperlink_control.h"
#include "Controls/HyperLink/hyperlink_windowless.h"

namespace tarn::hyperlink {

QObject* propertyHolderOf(QObject* object)
{
    if (auto* windowed = qobject_cast<HyperLinkControl*>(object))
        return &windowed->core();
    if (auto* windowless = qobject_cast<HyperLinkWindowless*>(object))
        return &windowless->core();
    return object;
}

} // namespace tarn::hyperlink
