/*
 * Finds an installed product's setup folder by reading the "UninstallString" value under the
 * product's uninstall key in one or both registration roots, cutting the program path out of that
 * command and keeping its folder. A failed step yields an empty text, and each later step turns
 * empty input into empty output.
 */
#include "setup/engine/installed_product.h"

#include "platform/registry/registry.h"

namespace tarn::setup {

namespace {

QString registeredCommand(tarn::registry::Registry& registry, tarn::registry::Root root, const QString& title)
{
    const auto value = registry.value(root, kUninstallKey + title, QStringLiteral("UninstallString"));
    if (!value)
        return {};
    using tarn::registry::ValueType;
    // Only the two text value types count; a value of any other type reads as unregistered, the
    // same as a missing one.
    return value->type == ValueType::String || value->type == ValueType::ExpandString ? value->text : QString();
}

} // namespace

RegistrationScope ScopeForAllUsers(bool allUsers)
{
    return allUsers ? RegistrationScope::LocalMachine : RegistrationScope::CurrentUser;
}

QString InstalledUninstallCommand(const QString& title, RegistrationScope scope)
{
    // A title with a backslash would name a key below another product's registration.
    if (title.isEmpty() || title.contains(u'\\'))
        return {};
    tarn::registry::Registry registry;
    using tarn::registry::Root;
    switch (scope) {
    case RegistrationScope::CurrentUser:
        return registeredCommand(registry, Root::CurrentUser, title);
    case RegistrationScope::LocalMachine:
        return registeredCommand(registry, Root::LocalMachine, title);
    case RegistrationScope::CurrentUserThenLocalMachine: {
        const QString command = registeredCommand(registry, Root::CurrentUser, title);
        // The local machine is read only when the current user has no usable command, so a
        // per-user registration wins.
        return command.isEmpty() ? registeredCommand(registry, Root::LocalMachine, title) : command;
    }
    }
    return {};
}

QString UninstallProgram(const QString& uninstallCommand)
{
    QString program = uninstallCommand;
    const qsizetype first = program.indexOf(u'"');
    // Without any double quote the whole command comes back, arguments included: "C:\a\setup.exe
    // /x" stays as it is.
    if (first >= 0)
        program.remove(first, 1);
    const qsizetype next = program.indexOf(u'"');
    if (next >= 0)
        program.truncate(next);
    return program;
}

QString InstalledProductFolder(const QString& title, RegistrationScope scope)
{
    const QString program = UninstallProgram(InstalledUninstallCommand(title, scope));
    const qsizetype slash = program.lastIndexOf(u'\\');
    if (slash < 0)
        return {};
    // Keeps the backslash: "C:\a\setup" gives "C:\a\"; an empty command has no backslash and gives
    // an empty folder.
    return program.left(slash + 1);
}

} // namespace tarn::setup
