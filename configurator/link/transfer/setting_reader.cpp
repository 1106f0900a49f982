/*
 * Reads settings through the exchange and writes them into LinkState's UnitSettings via
 * StoreReplyValue, so a reply that carries no value leaves the model unchanged. ReadSetting sends
 * a single read line, while ReadSettingGroup walks a group's fixed item list and shows each failed
 * item in a message box. The group read also rewrites a soft start of 100 as 200, in the regulator
 * too, and ends the set group by writing fixed values for items it does not read.
 */
#include "configurator/link/transfer/setting_reader.h"

#include "configurator/link/exchange_flags.h"
#include "configurator/link/link_state.h"
#include "configurator/link/port_holder.h"
#include "configurator/link/protocol.h"
#include "configurator/link/regulator_link.h"
#include "configurator/link/transfer/setting_values.h"
#include "configurator/link/transfer/transfer_messages.h"
#include "configurator/link/transfer/transfer_timing.h"
#include "platform/ui/message_box.h"

#include <array>

namespace tarn::link {

namespace {

// The item numbers each group read asks for, in asking order; an item missing from a list is never
// read by ReadSettingGroup.
constexpr std::array<int, 11> CnfItems{2, 5, 6, 7, 11, 12, 13, 14, 15, 16, 17};
constexpr std::array<int, 16> SysItems{2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17};
constexpr std::array<int, 6> SetItems{2, 3, 4, 6, 10, 14};
constexpr std::array<int, 15> CntItems{2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
constexpr std::array<int, 7> LimItems{2, 3, 4, 5, 6, 7, 8};
constexpr std::array<int, 11> RegItems{2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
constexpr std::array<int, 15> PrtItems{2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
constexpr std::array<int, 8> VpfItems{2, 3, 4, 5, 6, 7, 8, 9};

// The set items the regulator does not report; a group read puts them to these values.
struct FixedItem {
    int item;
    double value;
};
constexpr std::array<FixedItem, 6> SetFixedItems{{{7, 0}, {8, 300}, {11, -1000}, {12, 1000}, {15, -600}, {16, 600}}};

// A soft start of 100 read from the regulator is replaced by 200, in the model and in the
// regulator alike.
constexpr int SoftStartItem = 3;
constexpr qint32 SoftStartRefused = 100;
constexpr qint32 SoftStartReplacement = 200;

// Shared by the error-answer and time-out branches of the group read, so both show the reply's
// text under the same title.
void ShowCommunicationsReturn(const QString& reply)
{
    tarn::ui::MessageBox(transfer_text::CommunicationsReturn + reply, transfer_text::ErrorTitle,
                         tarn::ui::Icon::Warning, tarn::ui::Buttons::Ok);
}

} // namespace

std::span<const int> GroupReadItems(SettingGroup group)
{
    switch (group) {
    case SettingGroup::Cnf: return CnfItems;
    case SettingGroup::Sys: return SysItems;
    case SettingGroup::Set: return SetItems;
    case SettingGroup::Cnt: return CntItems;
    case SettingGroup::Lim: return LimItems;
    case SettingGroup::Reg: return RegItems;
    case SettingGroup::Prt: return PrtItems;
    case SettingGroup::Vpf: return VpfItems;
    // Calib has no list: the empty span makes a Calib group read send nothing.
    case SettingGroup::Calib: break;
    }
    return {};
}

void ReadSetting(TransferContext& c, SettingGroup group, int item)
{
    LinkState& s = c.link;
    // Without an open port nothing is sent and EditsEnabled is cleared, which is how the caller
    // learns the read did not happen.
    if (!s.CommPortOpen) {
        s.EditsEnabled = false;
        return;
    }
    s.EditsEnabled = true;
    // EditsEnabled is already set here, so the pause and the checks below run with it set.
    if (s.MeteringOn)
        c.exchange.Delay(transfer_timing::MeteringReadPauseMs());
    const std::optional<SettingGroup> known = SettingGroupFromNumber(int(group));
    if (!known) {
        s.EditsEnabled = false;
        return;
    }
    // These two cases return with EditsEnabled still set, although nothing was read.
    if (group == SettingGroup::Calib || (group == SettingGroup::Cnf && item == 18))
        return;

    const ExchangeReply reply = c.exchange.SendCommand(ReadLine(GroupWord(group), item), Prompt, s.ReplyTimeoutMs);
    if (!StoreReplyValue(s.UnitSettings, group, item, reply.text, s.DecimalSeparator))
        NoteUnstoredRead(s, reply);
}

void ReadSettingGroup(TransferContext& c, SettingGroup group)
{
    LinkState& s = c.link;
    c.holder.setTerminalMode(false);
    // CommBusy stays set on every way out, including the early return below; clearing it is left
    // to the caller.
    s.CommBusy = true;
    if (!SettingGroupFromNumber(int(group)))
        return;

    // The vpf group gives up one time-out earlier than the others.
    const int timeoutLimit = group == SettingGroup::Vpf ? 1 : 2;
    for (const int item : GroupReadItems(group)) {
        const ExchangeReply reply =
            c.exchange.SendCommand(ReadLine(GroupWord(group), item), Prompt, s.ReplyTimeoutMs);
        if (StoreReplyValue(s.UnitSettings, group, item, reply.text, s.DecimalSeparator)) {
            // Example: cnt item 3 read as 100 becomes 200 in the model and "EDIT CNT 3 =200" is
            // sent, with its reply not checked.
            if (group == SettingGroup::Cnt && item == SoftStartItem
                && s.UnitSettings.CntValues[SoftStartItem - 1] == SoftStartRefused) {
                s.UnitSettings.CntValues[SoftStartItem - 1] = SoftStartReplacement;
                c.exchange.SendCommand(QStringLiteral("EDIT CNT %1 =%2").arg(SoftStartItem).arg(SoftStartReplacement),
                                       Prompt, s.ReplyTimeoutMs);
            }
        } else if (reply.result == ExchangeResult::ErrorAnswer) {
            ShowCommunicationsReturn(reply.text);
        } else if (reply.result == ExchangeResult::TimedOut) {
            ShowCommunicationsReturn(reply.text);
            if (s.TimeoutCount > timeoutLimit)
                break;
        }
    }

    // The fixed set values are written after the loop, even when time-outs ended it early.
    if (group == SettingGroup::Set) {
        for (const FixedItem& fixed : SetFixedItems)
            s.UnitSettings.setItem(SettingGroup::Set, fixed.item, fixed.value);
    }
}

} // namespace tarn::link
