/*
 * Sends one edit line through the exchange and keeps the value its reply carries, with a guard
 * that closes the connection after repeated time-outs. Editing either PT item of the cnf group
 * chains a second SendSetting for the derived cnt ratio, which passes the same checks again.
 */
#include "configurator/link/transfer/setting_sender.h"

#include "configurator/link/common/number_routines.h"
#include "configurator/link/common/timing.h"
#include "configurator/link/link_state.h"
#include "configurator/link/port_holder.h"
#include "configurator/link/protocol.h"
#include "configurator/link/regulator_link.h"
#include "configurator/link/transfer/setting_values.h"
#include "configurator/link/transfer/transfer_messages.h"
#include "platform/ui/message_box.h"

namespace tarn::link {

namespace {

constexpr int RatioItem = 7;
constexpr int GeneratorPtItem = 14;
constexpr int BusPtItem = 17;
constexpr qint32 UnitRatio = 10000;

int EditTimeoutMs(const LinkState& s, SettingGroup group)
{
    // Edits of the VAR/PF and calibration groups have a shorter reply time of their own.
    if (group == SettingGroup::Vpf || group == SettingGroup::Calib)
        return tarn::timing().ShortEditTimeoutMs;
    return s.ReplyTimeoutMs;
}

} // namespace

void SendSetting(TransferContext& c, SettingGroup group, int item, qint32 value)
{
    LinkState& s = c.link;
    c.holder.setTerminalMode(false);
    if (s.TimeoutCount > 2) {
        // The regulator stopped answering: end the connection the one way that also
        // closes the port and tells the user, rather than only forgetting it is open.
        s.TimeoutCount = 0;
        if (s.CommPortOpen)
            c.connection.CloseCommunications();
        return;
    }
    if (!SettingGroupFromNumber(int(group)))
        return;
    // cnt item 17 is never sent from here; the call returns before any line goes out.
    if (group == SettingGroup::Cnt && item == 17)
        return;

    const QString line = EditLine(GroupWord(group), item, value);
    const ExchangeReply reply = c.exchange.SendCommand(line, Prompt, EditTimeoutMs(s, group));

    // The echo test ignores case, and Calib edits skip it entirely.
    if (group != SettingGroup::Calib && !reply.text.toUpper().contains(line.toUpper()))
        tarn::ui::MessageBox(transfer_text::SendError, transfer_text::ProgramTitle, tarn::ui::Icon::None,
                             tarn::ui::Buttons::Ok);

    // The error box needs both no stored value and a failed exchange; a reply that carries no
    // value but did not fail shows nothing here.
    if (!StoreReplyValue(s.UnitSettings, group, item, reply.text, s.DecimalSeparator) && reply.failed())
        tarn::ui::MessageBox(transfer_text::CommunicationsReturn + reply.text, transfer_text::ErrorTitle,
                             tarn::ui::Icon::Warning, tarn::ui::Buttons::Ok);

    // The ratio is derived after this reply's value was stored, so the new PT value is already in
    // the model.
    if (group == SettingGroup::Cnf && (item == GeneratorPtItem || item == BusPtItem))
        SendScaledRatio(c);
}

qint32 ScaledRatio(const UnitSettings& settings)
{
    const qint32 generator = settings.CnfValues[GeneratorPtItem - 1];
    const qint32 bus = settings.CnfValues[BusPtItem - 1];
    // A zero generator ratio yields the unit ratio instead of dividing by zero.
    if (generator == 0)
        return UnitRatio;
    // Example: generator 120 and bus 240 give 240 / 120 x 10000 = 20000.
    return RoundToInt32(double(bus) / double(generator) * UnitRatio);
}

void SendScaledRatio(TransferContext& c)
{
    SendSetting(c, SettingGroup::Cnt, RatioItem, ScaledRatio(c.link.UnitSettings));
}

} // namespace tarn::link
