// A service that an install script installs, written as a unit file of the service
// manager. The script gives it as a Windows service: name, program, display name,
// description, service type, start type, account and dependencies.
#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace tarn::setup {

struct ServiceDefinition {
    QString name;          // the service name, also the unit's name
    QString program;       // native path of the service program
    QString displayName;
    QString description;
    QString account;       // "" or LocalSystem: the system account
    qint32 serviceType = 16; // 16 own process, 32 shared process, 1 and 2 drivers; 256 interactive
    qint32 startType = 3;    // 2 automatic, 3 on demand, 4 disabled
    QStringList dependencies; // services, as the script separates them with "[~]"
};

// Start types.
inline constexpr qint32 kServiceAutoStart = 2;
inline constexpr qint32 kServiceDisabled = 4;

// The unit file's text; nullopt, and *why, for a service that cannot be one: a driver,
// a name or dependency the service manager would read otherwise, a program that is no
// absolute path, a text with a line break, an account that is no local account.
std::optional<QByteArray> ServiceUnitText(const ServiceDefinition& service, QString* why);

// The local account a Windows account name stands for ("" for the system account);
// nullopt for a domain account or a name no local account can have.
std::optional<QString> LocalServiceAccount(const QString& account);

} // namespace tarn::setup
