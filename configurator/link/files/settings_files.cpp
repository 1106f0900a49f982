/*
 * Runs the File Open and File Save commands for settings files. Save asks first, lets the user
 * pick a path and writes the formatted model. Open reads the file up to the size limit and passes
 * the bytes through CheckSettingsFile. Only when the file is accepted does it replace the model
 * and, if the port is open, offer to send it block by block and then save it into the unit's
 * EEPROM. Both commands show the wait box with a busy pointer while working and return the box to
 * its resting caption afterwards.
 */
#include "configurator/link/files/settings_files.h"

#include "platform/paths/native_files.h"

#include "configurator/link/files/file_texts.h"
#include "configurator/link/files/settings_file_format.h"
#include "platform/files/whole_file.h"
#include "configurator/link/link_state.h"
#include "configurator/link/main_window_services.h"
#include "configurator/link/screen_number.h"
#include "configurator/link/transfer/all_settings_sender.h"
#include "configurator/link/transfer/eeprom_save.h"
#include "configurator/link/wait_box.h"
#include "platform/ui/busy_pointer.h"
#include "platform/ui/message_box.h"

#include <QDir>

#include <optional>

namespace tarn::link {
namespace {

using tarn::ui::Answer;
using tarn::ui::Buttons;
using tarn::ui::Icon;

void restWaitBox(WaitBoxService& waitBox)
{
    waitBox.Hide();
    waitBox.SetCaption(WaitBoxRestingCaption);
}

// The regulator stopped answering while a file was sent: the main window goes into its
// closed-connection look.
void showConnectionLost(TransferContext& t)
{
    // The port is marked closed before the menus are redrawn, so they take the closed state.
    t.link.CommPortOpen = false;
    t.menus.ApplyConnectionMenus(false);
    t.menus.ShowDisconnectedVersion();
    tarn::ui::Beep();
    tarn::ui::MessageBox(file_text::NotResponding, file_text::CommunicationErrorTitle, Icon::Information);
}

void sendOpenedFile(TransferContext& t)
{
    LinkState& s = t.link;
    if (tarn::ui::MessageBox(file_text::SendQuestion, file_text::ProgramTitle, Icon::Question, Buttons::YesNo,
                             Answer::Yes) != Answer::Yes) {
        tarn::ui::MessageBox(file_text::NotSent, file_text::ProgramTitle, Icon::Warning);
        return;
    }
    t.waitBox.SetCaption(file_text::SendingFileCaption);
    t.waitBox.SetProgress(0);
    t.waitBox.Show();
    {
        // The busy pointer is made only when the progress bar is first turned on. It is dropped
        // before the connection-lost message, and otherwise ends with this block.
        std::optional<tarn::ui::BusyPointer> busy;
        for (int block = 1; block <= SendBlockCount; ++block) {
            t.connection.QueryAccessLevel();
            t.waitBox.Show();
            if (!t.waitBox.IsProgressVisible()) {
                t.waitBox.SetProgressVisible(true);
                busy.emplace();
            }
            const bool stillOpen = SendAllSettings(t, block);
            // The time-out count is tested before the sender's own result, so more than two
            // time-outs end the sending as a lost connection.
            if (s.TimeoutCount > 2) {
                busy.reset();
                showConnectionLost(t);
                break;
            }
            // A lost connection was already closed and reported by the sender.
            if (!stillOpen)
                break;
        }
    }
    t.waitBox.Hide();
    // Asked after a stopped sending too: the save reports a closed connection itself.
    if (tarn::ui::MessageBox(file_text::EepromQuestion, file_text::EepromTitle, Icon::None, Buttons::YesNo,
                             Answer::Yes) == Answer::Yes) {
        tarn::ui::BusyPointer busy;
        t.waitBox.SetCaption(file_text::SavingCaption);
        t.waitBox.Show();
        SaveToEEPROM(t);
    }
}

} // namespace

bool WriteSettingsFile(FilesContext& c, const QString& path)
{
    TransferContext& t = c.transfer;
    // The pointer is held in an optional so it can be dropped before the wait box rests and any
    // failure is shown.
    std::optional<tarn::ui::BusyPointer> busy(std::in_place);
    t.waitBox.Show();
    QString error;
    const bool written =
        paths::WriteWholeFileAt(path, FormatSettingsFile(t.link.UnitSettings, t.window.BuildInfo()), &error);
    busy.reset();
    restWaitBox(t.waitBox);
    if (!written)
        tarn::ui::MessageBox(file_text::SaveFailed.arg(QDir::toNativeSeparators(path), error),
                             file_text::ProgramTitle, Icon::Warning);
    return written;
}

void ReadSettingsFile(FilesContext& c, const QByteArray& bytes)
{
    TransferContext& t = c.transfer;
    std::optional<tarn::ui::BusyPointer> busy(std::in_place);
    t.waitBox.Show();
    SettingsFileCheck check = CheckSettingsFile(bytes, t.link.UnitSettings, t.window.BuildInfo());
    busy.reset();
    restWaitBox(t.waitBox);
    // Any verdict but Accepted clears the flag, so a refused file also undoes an earlier load.
    c.files.SettingsFileLoaded = check.verdict == SettingsFileVerdict::Accepted;
    switch (check.verdict) {
    case SettingsFileVerdict::Accepted:
        // Only an accepted check replaces the model, and then with the whole checked copy.
        t.link.UnitSettings = check.settings;
        break;
    case SettingsFileVerdict::NewerLayout:
        tarn::ui::MessageBox(file_text::NewerLayout, file_text::ProgramTitle, Icon::None);
        break;
    case SettingsFileVerdict::WrongVersion:
        tarn::ui::MessageBox(file_text::DataFormatError, file_text::DataFormatErrorTitle, Icon::Warning);
        break;
    case SettingsFileVerdict::Damaged:
        tarn::ui::MessageBox(file_text::DamagedFile.arg(check.problem), file_text::DataFormatErrorTitle,
                             Icon::Warning);
        break;
    }
}

void OpenSettingsFile(FilesContext& c)
{
    TransferContext& t = c.transfer;
    LinkState& s = t.link;
    const std::optional<QString> path =
        t.window.ShowOpenDialog({QStringLiteral("Open"), file_text::OpenFilter, QString(), QString()});
    if (!path)
        return;

    QString error;
    if (const std::optional<QByteArray> bytes = paths::ReadWholeFileAt(*path, SettingsFileSizeLimit, &error)) {
        ReadSettingsFile(c, *bytes);
    } else {
        // A file that cannot be read clears the flag too, so the send offer below is skipped.
        c.files.SettingsFileLoaded = false;
        tarn::ui::MessageBox(file_text::UnreadableFile.arg(QDir::toNativeSeparators(*path), error),
                             file_text::ProgramTitle, Icon::Warning);
    }

    // Sending is offered only for an accepted file while the port is open.
    if (c.files.SettingsFileLoaded && s.CommPortOpen)
        sendOpenedFile(t);

    // The current screen is drawn again whatever happened, so it shows the model as it now stands.
    t.navigation.ShowScreen(t.navigation.CurrentScreenIndex());
    t.navigation.ShowCurrentScreen();
    t.waitBox.Hide();
    // The progress bar is turned off again because the send may have turned it on.
    t.waitBox.SetProgressVisible(false);

    // On the Analysis screen with the port open, step-response metering is started again after the
    // redraw.
    if (t.navigation.CurrentScreenTag() == Screen::Analysis && s.CommPortOpen) {
        s.StepResponseRunning = true;
        t.meteringControl.RunStepResponseMetering();
    }
}

bool SaveSettingsFile(FilesContext& c)
{
    TransferContext& t = c.transfer;
    // A No to this question, or a cancelled dialog, returns false without writing anything.
    if (tarn::ui::MessageBox(file_text::SaveQuestion, file_text::ProgramTitle, Icon::Question, Buttons::YesNo,
                             Answer::Yes) != Answer::Yes)
        return false;
    const std::optional<QString> path =
        t.window.ShowSaveDialog({QStringLiteral("Save As"), file_text::SaveFilter, QString(), QString()});
    if (!path)
        return false;
    return WriteSettingsFile(c, *path);
}

} // namespace tarn::link
