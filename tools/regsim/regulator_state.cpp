/*
 * Converts the regulator's identity, metering values and port configuration into JSON objects for
 * the state dump, reading byte fields as Latin-1.
 */
#include "tools/regsim/regulator_state.h"

#include <QJsonArray>

namespace tarn::regsim {

QJsonObject toJson(const Identity& id)
{
    return {{"model", QString::fromLatin1(id.model)},
            {"version", QString::fromLatin1(id.version)},
            {"styleNumber", QString::fromLatin1(id.styleNumber)}};
}

QJsonObject toJson(const Metering& m)
{
    // The arrays keep the records' order, so pcmt index 0 holds Vab.
    QJsonArray pcmt;
    for (qint32 v : m.pcmt)
        pcmt.append(v);
    QJsonArray pcet;
    for (qint32 v : m.pcet)
        pcet.append(v);
    return {{"status", m.status}, {"pcmt", pcmt}, {"pcet", pcet}};
}

QJsonObject toJson(const PortConfig& p)
{
    return {{"com1Baud", p.com1Baud},
            {"com2", QString::fromLatin1(p.com2)},
            {"modbusAddress", p.modbusAddress},
            {"modbusDelay", p.modbusDelay}};
}

} // namespace tarn::regsim
