/*
 * Fills the retry forms' texts from the message table and turns a dialog's modal result into the
 * caller's decision. ProxyRetryForm fills its edits from the current proxy settings and, on Yes,
 * returns them with the port checked.
 */
#include "setup/media/retry_forms.h"

#include "setup/engine/message_table.h"

namespace tarn::setup {

ExtractRetryForm::ExtractRetryForm(const MessageTable& m)
    : caption(m.text(33)), question(m.text(34)), downloadText(m.text(35)), extractText(m.text(36)), note(m.text(37)),
      okText(m.text(38)), cancelText(m.text(39))
{
}

int ExtractRetryForm::timerFired()
{
    downloadSelected = true;
    return kResultOk;
}

ExtractRetryChoice ExtractRetryForm::choice(int modalResult) const
{
    // Only OK counts, and timerFired also returns OK; any other result, such as kResultNo,
    // cancels.
    if (modalResult != kResultOk)
        return ExtractRetryChoice::Cancel;
    return downloadSelected ? ExtractRetryChoice::DownloadAfresh : ExtractRetryChoice::ExtractAgain;
}

// With no host set, the port edit starts empty.
ProxyRetryForm::ProxyRetryForm(const MessageTable& m, const ProxySettings& current)
    : caption(m.text(25)), question(m.text(26)), groupTitle(m.text(27)), serverLabel(m.text(28)),
      portLabel(m.text(29)), userLabel(m.text(41)), passwordLabel(m.text(42)), note(m.text(30)), yesText(m.text(31)),
      noText(m.text(32)), server(current.host), port(current.host.isEmpty() ? QString() : QString::number(current.port)),
      user(current.user), password(current.password), m_previousPort(current.port)
{
}

std::optional<ProxySettings> ProxyRetryForm::answer(int modalResult) const
{
    if (modalResult != kResultYes)
        return std::nullopt;
    ProxySettings proxy;
    proxy.host = server.trimmed();
    bool ok = false;
    const int number = port.trimmed().toInt(&ok);
    // "3128" gives 3128; "80x", "0" and "70000" all keep the port the form opened with.
    proxy.port = ok && number > 0 && number < 65536 ? number : m_previousPort;
    proxy.user = user;
    proxy.password = password;
    return proxy;
}

} // namespace tarn::setup
