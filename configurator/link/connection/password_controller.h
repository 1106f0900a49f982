// The logon dialog "Password ": Enter checks the typed text, Cancel gives up. The
// result is left in AccessLevel ("GLOBAL", "Input Error" or "Cancel").
#pragma once

#include "configurator/link/connection/password_check.h"

#include <QString>

namespace tarn::link {

struct ConnectionState;
struct LinkState;

class PasswordView {
public:
    virtual ~PasswordView() = default;
    virtual void ClearBox() = 0;
    virtual void Unload() = 0;
};

class PasswordController {
public:
    PasswordController(LinkState& link, ConnectionState& connection, PasswordView& view,
                       PasswordSettings settings = PasswordSettings::FromMachine());

    static QString WrongPasswordText();
    static QString UnusableFileText(const QString& path, const QString& reason);

    void Enter(const QString& boxText);
    void Cancel();

private:
    LinkState& link_;
    ConnectionState& connection_;
    PasswordView& view_;
    PasswordSettings settings_;
};

} // namespace tarn::link
