// Settings models side by side in tests: every item of every group as one list.
#pragma once

#include "configurator/link/settings_model.h"

#include <QString>
#include <QStringList>

namespace tarn::link::test {

// "cnf 1=0", "cnf 2=1", ... for every item the model holds.
inline QStringList ItemsOf(const UnitSettings& settings)
{
    QStringList out;
    for (int g = 1; g <= SettingGroupCount; ++g) {
        const SettingGroup group = SettingGroup(g);
        for (int item = 1; item <= ItemCount(group); ++item)
            out << QStringLiteral("%1 %2=%3").arg(GroupWord(group)).arg(item).arg(*settings.item(group, item), 0, 'g', 17);
    }
    return out;
}

// A model unlike the defaults in every group, every value in its file range.
inline UnitSettings DistinctSettings()
{
    UnitSettings s;
    ApplyDefaultSettings(s);
    s.CnfValues[10] = 4150;  // cnf 11
    s.CnfValues[4] = -777;   // cnf 5
    s.CnfValues[17] = 123456789;
    s.SysValues[4] = 1;      // sys 5
    s.SysValues[7] = -5;     // sys 8
    s.SetValues[1] = 1312.5; // set 2
    s.SetValues[5] = 0.25;   // set 6
    s.SetValues[9] = -12.75; // set 10
    s.SetValues[2] = 1010.125;
    s.CntValues[3] = 6001;   // cnt 4
    s.CntValues[15] = 2550;  // cnt 16
    s.LimValues[1] = 6400;   // lim 2
    s.RegValues[4] = 199999; // reg 5
    s.RegValues[8] = -2109382;
    s.PrtValues[11] = 106;   // prt 12
    s.VpfValues[8] = 99999;  // vpf 9
    return s;
}

} // namespace tarn::link::test
