/*
 * Finds components by name without regard to case, and appends new ones to the parallel name and
 * selection lists. This keeps the two lists the same length.
 */
#include "setup/shell/component_model.h"

namespace tarn::setup {

int ComponentModel::indexOf(const QString& name) const
{
    for (qsizetype i = 0; i < ComponentNames.size(); ++i)
        if (ComponentNames.at(i).compare(name, Qt::CaseInsensitive) == 0)
            return static_cast<int>(i);
    return -1;
}

void ComponentModel::define(const QString& name, bool selected)
{
    // When a name is defined again, the first definition's selection stays.
    if (indexOf(name) >= 0)
        return;
    ComponentNames.append(name);
    ComponentSelected.append(selected ? QStringLiteral("TRUE") : QStringLiteral("FALSE"));
}

} // namespace tarn::setup
