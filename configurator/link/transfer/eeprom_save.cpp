/*
 * Asks the regulator to store its working settings. A scope object shows the wait box with the
 * saving caption and holds the busy pointer. The code then queries the access level, polls the
 * alarms and sends "Save all". The reply counts as saved only if it carries the end mark of "SAVE
 * ALL" and is not rejected.
 */
#include "configurator/link/transfer/eeprom_save.h"

#include "configurator/link/common/timing.h"
#include "configurator/link/link_state.h"
#include "configurator/link/main_window_services.h"
#include "configurator/link/protocol.h"
#include "configurator/link/regulator_link.h"
#include "configurator/link/transfer/transfer_messages.h"
#include "configurator/link/transfer/transfer_timing.h"
#include "configurator/link/wait_box.h"
#include "platform/ui/busy_pointer.h"
#include "platform/ui/message_box.h"

namespace tarn::link {

namespace {

const QString SaveCommand = QStringLiteral("Save all");
const QString SaveConfirmation = QStringLiteral("SAVE ALL");

// The wait box and the pointer come back whichever way the save ends.
class SaveScope {
public:
    explicit SaveScope(WaitBoxService& box) : box_(box)
    {
        box_.SetCaption(transfer_text::SavingCaption);
        box_.Show();
    }
    ~SaveScope()
    {
        // The pointer is released first, and the caption goes back to the reading one so the box's
        // next use starts with it.
        busy_.release();
        box_.SetCaption(transfer_text::ReadingCaption);
        box_.Hide();
    }
    SaveScope(const SaveScope&) = delete;
    SaveScope& operator=(const SaveScope&) = delete;

private:
    tarn::ui::BusyPointer busy_;
    WaitBoxService& box_;
};

} // namespace

bool SaveToEEPROM(TransferContext& c)
{
    LinkState& s = c.link;
    if (!s.CommPortOpen) {
        tarn::ui::MessageBox(transfer_text::PortNotOpen, transfer_text::ProgramTitle, tarn::ui::Icon::Warning,
                             tarn::ui::Buttons::Ok);
        return false;
    }

    // From here every return passes through the scope's destructor.
    SaveScope scope(c.waitBox);
    s.AccessLevel = c.connection.QueryAccessLevel();
    c.exchange.Delay(transfer_timing::AccessSettleMs());
    c.meteringControl.PollAlarmStatus();
    const ExchangeReply reply = c.exchange.SendCommand(SaveCommand, SaveConfirmation, s.ReplyTimeoutMs);

    // An unanswered exchange, a reply without the confirmation, and a rejected reply all give
    // false.
    const bool saved = reply.isReply() && reply.text.contains(CommandEndMark(SaveConfirmation))
                       && !IsRejected(reply.text);
    // A connection that closed meanwhile has told the user already.
    if (!saved && s.CommPortOpen) {
        // When the exchange reports failure, its own text is shown; otherwise the word ERROR is
        // shown.
        const QString word = reply.failed() ? reply.text : QStringLiteral("ERROR");
        tarn::ui::MessageBox(transfer_text::SaveFailed + transfer_text::CommunicationsReturn + word,
                             transfer_text::ErrorTitle, tarn::ui::Icon::Warning, tarn::ui::Buttons::Ok);
    }
    return saved;
}

} // namespace tarn::link
