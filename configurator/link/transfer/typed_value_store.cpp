#include "configurator/link/transfer/typed_value_store.h"

#include "configurator/link/common/number_routines.h"
#include "configurator/link/link_state.h"
#include "configurator/link/transfer/setting_values.h"

namespace tarn::link {

void StoreTypedValue(LinkState& s, SettingGroup group, int item, double scale, const QString& text)
{
    const double number = ConvertToNumber(text, s.DecimalSeparator);
    // setItem rounds the integer groups half to even and keeps the set group as is.
    s.UnitSettings.setItem(group, item, ScaledDecimal(number, scale));
}

} // namespace tarn::link
