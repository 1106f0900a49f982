/*
 * Describes each of the eight send blocks as a group, an ordered item list and a progress step.
 * Each SendAllSettings call sends one block through SendSetting and advances the wait box's bar
 * after each item. After the last block it pauses and switches the wait box to the all-sent
 * caption with the bar hidden.
 */
#include "configurator/link/transfer/all_settings_sender.h"

#include "configurator/link/exchange_flags.h"
#include "configurator/link/link_state.h"
#include "configurator/link/regulator_link.h"
#include "configurator/link/transfer/setting_sender.h"
#include "configurator/link/transfer/setting_values.h"
#include "configurator/link/transfer/transfer_messages.h"
#include "configurator/link/transfer/transfer_timing.h"
#include "configurator/link/wait_box.h"
#include "platform/ui/busy_pointer.h"

namespace tarn::link {

namespace {

// A step that would take the bar past its end is not taken.
int Advance(int progress, int step)
{
    // For example, with a maximum of 100, progress 95 and step 19, the sum 114 would pass the
    // maximum, so progress stays at 95.
    return progress + step > WaitBox::ProgressMaximum ? progress : progress + step;
}

} // namespace

std::optional<SendBlock> SendBlockFor(int block, bool unitIsModelA)
{
    using G = SettingGroup;
    switch (block) {
    case 1: return SendBlock{G::Cnf, {2, 5, 11, 14, 15, 17, 18}, 19};
    case 2: {
        SendBlock sys{G::Sys, {5, 6, 8}, 33};
        if (unitIsModelA)
            sys.items.push_back(9);
        return sys;
    }
    case 3: return SendBlock{G::Set, {2, 3, 4, 6, 10, 14}, 19};
    case 4: return SendBlock{G::Cnt, {3, 4, 5, 8, 9, 10, 12, 13, 14, 15, 16}, 19};
    case 5: return SendBlock{G::Lim, {2, 3, 5, 6, 7, 8}, 43};
    // The stability range goes first: it decides whether the gains behind it are kept.
    case 6: return SendBlock{G::Reg, {11, 4, 5, 6, 7, 8, 9, 10, 11, 12}, 15};
    case 7: return SendBlock{G::Prt, {2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}, 13};
    case 8: return SendBlock{G::Vpf, {6, 7, 8, 9}, 33};
    default: return std::nullopt;
    }
}

QString SendBlockCaption(int block)
{
    return QStringLiteral("Sending Block #%1...(%1/%2)").arg(block).arg(SendBlockCount);
}

bool SendAllSettings(TransferContext& c, int block)
{
    LinkState& s = c.link;
    const CommBusyRun run(s);
    c.exchange.Delay(transfer_timing::BlockLeadMs());
    tarn::ui::BusyPointer busy;

    if (const std::optional<SendBlock> spec = SendBlockFor(block, s.UnitIsModelA)) {
        c.waitBox.SetCaption(SendBlockCaption(block));
        int progress = 0;
        for (const int item : spec->items) {
            // Once an item finds the connection gone, the loop ends and the remaining items of the
            // block are not sent.
            if (!s.CommPortOpen)
                break;
            SendSetting(c, spec->group, item, WireValue(s.UnitSettings, spec->group, item));
            // Progress moves only while the bar is shown.
            if (c.waitBox.IsProgressVisible()) {
                progress = Advance(progress, spec->progressStep);
                c.waitBox.SetProgress(progress);
            }
        }
        // The bar is reset after every block, so the next block starts from zero.
        c.waitBox.SetProgress(0);
        // Only the eighth block, with the connection still open, gets the closing pause and the
        // all-sent caption.
        if (block == SendBlockCount && s.CommPortOpen) {
            c.exchange.Delay(transfer_timing::LastBlockPauseMs());
            c.waitBox.SetProgress(0);
            c.waitBox.SetCaption(transfer_text::AllSentCaption);
            c.waitBox.SetProgressVisible(false);
        }
    }

    // Also true for a block number outside 1 to 8, which sends nothing, as long as the port is
    // still open.
    return s.CommPortOpen;
}

} // namespace tarn::link
