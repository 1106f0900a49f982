// The three questions the setup program asks when installation data cannot be fetched:
// extract again or download afresh ("Retry Extraction?"), try the download again with
// proxy details ("Retry Download?"), resume or start a new copy ("Retry Download?"
// after a failed system download). The logic of each form is a plain class, so it can
// be checked without a window; the Qt dialogs bind to it.
#pragma once

#include "setup/media/web_download.h"

#include <QString>

#include <optional>

namespace tarn::setup {

class MessageTable;
struct EngineContext;

// Modal results as the forms give them.
inline constexpr int kResultOk = 1;
inline constexpr int kResultCancel = 2;
inline constexpr int kResultYes = 6;
inline constexpr int kResultNo = 7;

// The unattended close of the form that has a timer.
inline constexpr int kRetryFormTimerMs = 60000;

enum class ExtractRetryChoice { Cancel, ExtractAgain, DownloadAfresh };

// "Retry Extraction?"
class ExtractRetryForm {
public:
    explicit ExtractRetryForm(const MessageTable& messages);
    QString caption, question, downloadText, extractText, note, okText, cancelText;
    bool downloadSelected = true;
    // The timer closes the form with a fresh download: an unattended run goes on.
    int timerFired();
    ExtractRetryChoice choice(int modalResult) const;
};

// "Retry Download?" with the proxy details.
class ProxyRetryForm {
public:
    ProxyRetryForm(const MessageTable& messages, const ProxySettings& current);
    QString caption, question, groupTitle, serverLabel, portLabel, userLabel, passwordLabel, note, yesText, noText;
    QString server, port, user, password; // the edits
    // Yes: the details as entered (a port that is no number keeps the one before).
    std::optional<ProxySettings> answer(int modalResult) const;

private:
    int m_previousPort;
};

// Who asks. The setup program shows the Qt dialogs; tests answer in their place.
class RetryForms {
public:
    virtual ~RetryForms() = default;
    virtual ExtractRetryChoice askExtract(EngineContext& ctx) = 0;
    virtual std::optional<ProxySettings> askProxy(EngineContext& ctx, const ProxySettings& current) = 0;
};

// The Qt dialogs, modal, over the current wizard dialog.
RetryForms& DialogRetryForms();

} // namespace tarn::setup
