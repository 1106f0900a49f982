/*
 * Reads, checks and sends back the regulator's saved settings around a firmware upgrade, one
 * record per command exchange through the context's link. ReadAndCheckSavedSettings fills
 * `c.link.SavedSettings`, marks each record in `RecordRead` and sets the two out-of-range flags.
 * UnreadSavedRecords counts what that pass left unmarked, and SendSavedSettings reads the user
 * flag to decide whether user settings go back at all. SendSavedSettings writes the restored user
 * items, then the calibration records, then SAVE ALL, and returns the names of what the regulator
 * did not take. Progress goes to the wait box shared through the context.
 */
#include "configurator/link/files/saved_settings_exchange.h"

#include "configurator/link/common/number_routines.h"
#include "configurator/link/common/timing.h"
#include "configurator/link/files/file_texts.h"
#include "configurator/link/files/upgrade_state.h"
#include "configurator/link/link_state.h"
#include "configurator/link/protocol.h"
#include "configurator/link/regulator_link.h"
#include "configurator/link/wait_box.h"
#include "platform/ui/message_box.h"

#include <QRegularExpression>

namespace tarn::link {
namespace {

// Groups 1 to 8 are the user groups sent back item by item; group 9, calibration, is sent
// separately with CalibrationRecords items.
constexpr int UserGroupCount = 8;
constexpr int CalibrationRecords = 20;

// An answer is a finished reply with text that IsRejected does not flag; an empty reply, a refusal
// or a time-out is no answer.
bool IsAnswer(const ExchangeReply& reply)
{
    return reply.isReply() && !reply.text.isEmpty() && !IsRejected(reply.text);
}

ExchangeReply Exchange(UpgradeContext& c, const QString& line)
{
    return c.exchange.SendCommand(line, Prompt, c.link.ReplyTimeoutMs);
}

// A value text worth converting: a number starts it.
bool StartsWithNumber(const QString& text)
{
    // Optional leading blanks, an optional minus, then a digit or a dot followed by a digit: "
    // -.5" and "12" match, "-" and "abc" do not.
    static const QRegularExpression number(QStringLiteral(R"(^\s*-?(\d|\.\d))"));
    return number.match(text).hasMatch();
}

void SetProgressPart(WaitBoxService& waitBox, int part, int whole)
{
    // Multiplies before it divides, so integer division loses little: part 3 of whole 9 gives a
    // third of ProgressMaximum.
    waitBox.SetProgress(WaitBox::ProgressMaximum * part / whole);
}

bool IsTested(SettingGroup group, int item)
{
    // Only set items marked as skipped go untested; every item of the other groups is read and
    // checked.
    return group != SettingGroup::Set || !IsSkippedSetItem(item);
}

// Sends one saved value; true when the regulator's echo shows it kept exactly that.
bool SendSavedValue(UpgradeContext& c, SettingGroup group, int item, float value)
{
    const QString line = SavedEditLine(group, item, value);
    const ExchangeReply exchanged = Exchange(c, line);
    if (!IsAnswer(exchanged))
        return false;
    const QString& reply = exchanged.text;
    // The echo prefix runs up to and including '=', so for "EDIT CNF 3 =1.5" the reply is
    // searched, ignoring case, for "EDIT CNF 3 =".
    const QString echoStart = line.left(line.indexOf(QLatin1Char('=')) + 1);
    const qsizetype at = reply.indexOf(echoStart, 0, Qt::CaseInsensitive);
    if (at < 0)
        return false;
    const qsizetype from = at + echoStart.size();
    const qsizetype end = reply.indexOf(QStringLiteral("\r\n"), from);
    // The echoed value runs to the next CRLF, or to the reply's end when there is none.
    const QString echoed = end < 0 ? reply.mid(from) : reply.mid(from, end - from);
    return StartsWithNumber(echoed) && float(ConvertToNumber(echoed, c.link.DecimalSeparator)) == value;
}

} // namespace

QString SavedReadLine(SettingGroup group, int item)
{
    const QString word = UpgradeGroupNames().at(int(group) - 1);
    // The sys group's word is followed by two blanks, every other group's by one.
    const QString gap = group == SettingGroup::Sys ? QStringLiteral("  ") : QStringLiteral(" ");
    return QStringLiteral("READ ") + word + gap + QString::number(item) + QLatin1Char('=');
}

QString SavedEditLine(SettingGroup group, int item, float value)
{
    // Up to 7 significant digits in 'g' form: 1.5 is written "1.5", 1234567 is written "1234567".
    return QStringLiteral("EDIT %1 %2 =%3")
        .arg(UpgradeGroupNames().at(int(group) - 1))
        .arg(item)
        .arg(QString::number(double(value), 'g', 7));
}

QString SavedRecordName(SettingGroup group, int item)
{
    return QStringLiteral("%1 %2").arg(UpgradeGroupNames().at(int(group) - 1)).arg(item);
}

bool ReadSavedSetting(UpgradeContext& c, SettingGroup group, int item)
{
    // With no record for this item, nothing is sent and the read fails.
    SavedSettingRecord* record = c.link.SavedSettings.record(group, item);
    if (!record)
        return false;
    const ExchangeReply exchanged = Exchange(c, SavedReadLine(group, item));
    if (!IsAnswer(exchanged))
        return false;
    const QString& reply = exchanged.text;
    const std::optional<QString> text = ItemValueText(reply, item);
    if (!text || !StartsWithNumber(*text))
        return false;
    // Stored in single precision, as the backup keeps values; on any earlier return the record
    // keeps its previous value.
    record->Value = float(ConvertToNumber(*text, c.link.DecimalSeparator));
    return true;
}

void ReadAndCheckSavedSettings(UpgradeContext& c)
{
    UpgradeState& u = c.upgrade;
    u.UserSettingsOutOfRange = false;
    u.CalibrationOutOfRange = false;
    u.RecordRead.reset(c.link.SavedSettings);
    c.waitBox.Show();
    c.waitBox.SetProgress(0);
    c.waitBox.SetProgressVisible(true);
    c.waitBox.SetCaption(file_text::CheckingCaption);

    bool stopped = false;
    for (int g = 1; g <= SettingGroupCount && !stopped; ++g) {
        const SettingGroup group = SettingGroup(g);
        const int records = int(c.link.SavedSettings.records(group).size());
        for (int item = 1; item <= records; ++item) {
            if (!IsTested(group, item))
                continue;
            bool read = ReadSavedSetting(c, group, item);
            const SavedSettingRecord& record = *c.link.SavedSettings.record(group, item);
            // One retry when the read failed or the value is out of range. A failed retry leaves
            // the first value in place and keeps `read` true.
            if (!read || !record.inRange())
                read = ReadSavedSetting(c, group, item) || read;
            u.RecordRead.mark(group, item, read);
            // An out-of-range calibration value is always flagged. Other groups flag one only if
            // the restore would send that item back for this model.
            if (read && !record.inRange()) {
                if (group == SettingGroup::Calib)
                    u.CalibrationOutOfRange = true;
                else if (IsRestoredItem(group, item, c.link.UnitIsModelA))
                    u.UserSettingsOutOfRange = true;
            }
            // The regulator has stopped answering: more reads would only wait.
            if (c.link.TimeoutCount > 2) {
                // Breaking the inner loop and setting `stopped` ends both loops, so later records
                // are never marked by this pass.
                stopped = true;
                break;
            }
        }
        SetProgressPart(c.waitBox, g, SettingGroupCount);
    }
    c.exchange.Delay(tarn::scaledMs(100));
    c.waitBox.Hide();
    // Only calibration is reported here; user settings out of range are reported by
    // SendSavedSettings.
    if (u.CalibrationOutOfRange)
        c.dialogs.ShowSettingsError();
}

int UnreadSavedRecords(const UpgradeContext& c)
{
    int unread = 0;
    for (int g = 1; g <= SettingGroupCount; ++g) {
        const SettingGroup group = SettingGroup(g);
        const int records = int(c.link.SavedSettings.records(group).size());
        for (int item = 1; item <= records; ++item)
            if (IsTested(group, item) && !c.upgrade.RecordRead.wasRead(group, item))
                ++unread;
    }
    return unread;
}

qint16 FirmwareVersionNumberFrom(const QString& kept)
{
    // Searches from index 9 for a dot and takes the two characters after it: ".07" gives 7. A
    // missing dot or fewer than two digits gives 0.
    const qsizetype dot = kept.indexOf(QLatin1Char('.'), 9);
    if (dot < 0)
        return 0;
    const QString digits = kept.mid(dot + 1, 2);
    if (digits.size() != 2 || !digits[0].isDigit() || !digits[1].isDigit())
        return 0;
    return qint16(digits.toInt());
}

UnitIdentity ReadUnitIdentity(UpgradeContext& c)
{
    const QString query = QStringLiteral("gf-ver");
    QString reply = Exchange(c, query).text;
    qsizetype at = reply.indexOf(QLatin1String("VER"));
    if (at < 0) {
        // Asks once more when the first reply lacks "VER".
        reply = Exchange(c, query).text;
        at = reply.indexOf(QLatin1String("VER"));
    }
    // The whole reply always goes to ParseUpgradeUnit. The version parser gets the 15 characters
    // after "VER", or the whole reply when "VER" never came.
    return {ParseUpgradeUnit(reply), FirmwareVersionNumberFrom(at < 0 ? reply : reply.mid(at + 3, 15))};
}

bool SendDefaultAll(UpgradeContext& c)
{
    return IsAnswer(Exchange(c, QStringLiteral("DEFAULT ALL")));
}

bool SendSaveAll(UpgradeContext& c)
{
    return IsAnswer(Exchange(c, QStringLiteral("SAVE ALL")));
}

QStringList SendSavedSettings(UpgradeContext& c)
{
    // The user groups set progress to 2g/21 (16/21 after group 8), calibration starts at 18/21,
    // and the end sets the maximum.
    constexpr int Steps = 21;
    c.waitBox.Show();
    c.waitBox.SetProgress(0);
    c.waitBox.SetProgressVisible(true);
    c.waitBox.SetCaption(file_text::SendingSavedCaption);

    QStringList notTaken;
    const SavedSettings& saved = c.link.SavedSettings;
    // If any restored user setting was out of range, no user setting is sent and only the message
    // is shown; calibration and SAVE ALL still follow.
    if (c.upgrade.UserSettingsOutOfRange) {
        tarn::ui::MessageBox(file_text::UserSettingsOutOfRange, file_text::UserSettingsOutOfRangeTitle,
                             tarn::ui::Icon::None);
    } else {
        for (int g = 1; g <= UserGroupCount; ++g) {
            const SettingGroup group = SettingGroup(g);
            const int records = int(saved.records(group).size());
            for (int item = 1; item <= records; ++item) {
                if (!IsRestoredItem(group, item, c.link.UnitIsModelA))
                    continue;
                if (!SendSavedValue(c, group, item, saved.records(group)[std::size_t(item - 1)].Value))
                    notTaken << SavedRecordName(group, item);
            }
            SetProgressPart(c.waitBox, 2 * g, Steps);
        }
    }
    SetProgressPart(c.waitBox, 18, Steps);
    for (int item = 1; item <= CalibrationRecords; ++item) {
        const SavedSettingRecord* record = c.link.SavedSettings.record(SettingGroup::Calib, item);
        // A calibration record the saved settings lack counts as not taken, like one the regulator
        // did not echo back.
        if (!record || !SendSavedValue(c, SettingGroup::Calib, item, record->Value))
            notTaken << SavedRecordName(SettingGroup::Calib, item);
    }
    // SAVE ALL is sent even when some values were not taken; if it fails, it is listed by name.
    if (!SendSaveAll(c))
        notTaken << QStringLiteral("SAVE ALL");
    c.waitBox.SetProgress(WaitBox::ProgressMaximum);
    c.exchange.Delay(tarn::scaledMs(100));
    c.waitBox.Hide();
    return notTaken;
}

} // namespace tarn::link
