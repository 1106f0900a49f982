// Registry commands over the machine's registry, and the registration of server
// libraries. "Write Registry" and the file-type commands are carried out by the
// installer and only queue their properties here.
#include "setup/engine/command_table.h"
#include "platform/registry/registry.h"
#include "setup/engine/command_call.h"
#include "setup/engine/installer_queue.h"
#include "setup/engine/integer_text.h"
#include "setup/engine/translations.h"
#include "setup/system/library_registration.h"
#include "setup/system/system_commands.h"
#include "setup/system/wow64_mode.h"

#include <stdexcept>

namespace tarn::setup {

namespace {

using tarn::registry::Registry;
using tarn::registry::Root;
using tarn::registry::ValueType;

// Markers handed to the script in place of a value: Check Registry passes them on, and Read
// Registry turns any of these five into an empty text.
const QString kNoKey = QStringLiteral("NO$KEY");
const QString kNoValue = QStringLiteral("NO$VALUE");
const QString kUnknownType = QStringLiteral("UNKNOWN$TYPE");
const QString kBinaryValue = QStringLiteral("BINARY$VALUE");
const QString kReadError = QStringLiteral("READ$ERROR");

// Expands the variables in parameter k, then passes the result through ExpandPath; every key,
// value name and queued path in this file goes through it.
QString pathParameter(CommandCall& call, int k)
{
    return call.vars().ExpandPath(call.expanded(k));
}

// A key as scripts write it, with or without backslashes around it.
QString keyParameter(CommandCall& call, int k)
{
    QString key = pathParameter(call, k);
    while (key.startsWith(u'\\'))
        key.remove(0, 1);
    while (key.endsWith(u'\\'))
        key.chop(1);
    return key;
}

// Root codes 0 to 4; any other number keeps the registry object's default root.
Root rootOfCode(qint32 code)
{
    // Code 1 has no case of its own; like any unlisted number it falls to CurrentUser.
    switch (code) {
    case 0:
        return Root::ClassesRoot;
    case 2:
        return Root::LocalMachine;
    case 3:
        return Root::Users;
    case 4:
        return Root::CurrentConfig;
    default:
        return Root::CurrentUser;
    }
}

void runDeleteRegistry(CommandCall& call)
{
    // The root code is read before the WOW64 scope opens, so a code that is no integer raises its
    // error before the registry view changes.
    const Root root = rootOfCode(RequireScriptInteger(call.param(1)));
    // The scope lasts to the end of the function, so it covers every deletion below.
    Wow64Scope scope(call.ctx, Wow64Scope::RegistryView);
    const QString trimmed = keyParameter(call, 2);
    const QString value = pathParameter(call, 3);
    // An empty key names the root itself, which is never deleted.
    if (trimmed.isEmpty())
        return;
    try {
        Registry registry;
        // Parameter 4 chooses between deleting the whole key and deleting one value; the value
        // name from parameter 3 is used only in the second case.
        if (ScriptTextToBool(call.param(4))) {
            // The 64-bit view applies on a WOW64 machine unless the context's mode64 is Win32,
            // compared without regard to case.
            const bool sixtyFourBitView = IsWow64() && call.ctx.mode64.compare(QLatin1String("Win32"), Qt::CaseInsensitive) != 0;
            if (sixtyFourBitView) {
                // The 64-bit view's deletion takes only a key without sub-keys, and
                // only one below a parent.
                if (trimmed.contains(u'\\'))
                    registry.deleteKey(root, trimmed);
            } else {
                // Outside that view, the key is removed together with all its sub-keys.
                registry.deleteTree(root, trimmed);
            }
        } else if (registry.keyExists(root, trimmed)) {
            // A missing key skips the deletion instead of reaching deleteValue.
            registry.deleteValue(root, trimmed, value);
        }
    } catch (...) {
        // "Delete Registry" never reports anything.
    }
}

// The value as text, or one of the markers.
QString readRegistryText(Root root, const QString& key, const QString& name)
{
    // Each failure becomes a marker, so the caller always gets a text; the checks run in order:
    // open, key, value, type.
    try {
        Registry registry;
        if (!registry.isOpen())
            return kReadError;
        if (!registry.keyExists(root, key))
            return kNoKey;
        const auto value = registry.value(root, key, name);
        if (!value)
            return kNoValue;
        switch (value->type) {
        case ValueType::String:
        case ValueType::ExpandString:
            return value->text;
        case ValueType::DWord:
            // A DWORD is shown signed, so 0xFFFFFFFF reads as -1 and 42 reads as 42.
            return QString::number(static_cast<qint32>(value->dword));
        case ValueType::Binary:
            return kBinaryValue;
        default:
            return kUnknownType;
        }
    } catch (...) {
        return kReadError;
    }
}

void readOrCheck(CommandCall& call, bool keepMarkers)
{
    // The variable is defined before anything that can raise an error, so it exists even when the
    // root code is no integer.
    call.vars().DefineIfMissing(call.param(1), call.actionContext());
    const Root root = rootOfCode(RequireScriptInteger(call.param(2)));
    QString text;
    {
        // The inner block closes the WOW64 scope before the variable is set.
        Wow64Scope scope(call.ctx, Wow64Scope::RegistryView);
        text = readRegistryText(root, keyParameter(call, 3), pathParameter(call, 4));
    }
    // Read Registry blanks every marker, so its script sees a missing key and an empty value
    // alike; Check Registry keeps the markers.
    if (!keepMarkers && (text == kNoKey || text == kNoValue || text == kUnknownType || text == kBinaryValue || text == kReadError))
        text.clear();
    call.vars().SetVariableValue(call.param(1), text, call.actionContext());
}

void runReadRegistry(CommandCall& call)
{
    readOrCheck(call, false);
}

void runCheckRegistry(CommandCall& call)
{
    readOrCheck(call, true);
}

void runRegisterLibrary(CommandCall& call)
{
    bool registered = false;
    QString why;
    {
        // The scope covers only the registration call; it ends before the trace log and the result
        // are written.
        Wow64Scope scope(call.ctx, Wow64Scope::Both);
        registered = RegisterLibrary(pathParameter(call, 1), ScriptTextToBool(call.param(2)), &why);
    }
    // The script sees only "FALSE"; the trace log says why.
    if (!registered)
        call.ctx.services().WriteTraceLog(call.name() + QStringLiteral(": ") + why);
    // Parameter 3 gets the script's boolean text whether registration succeeded or failed.
    call.setResultPlain(3, BoolToScriptText(registered));
}

void runWriteRegistry(CommandCall& call)
{
    // Only parameters 3 to 5, path-expanded, are queued; the installer writes the value later.
    QueueCommandProperties(call, {pathParameter(call, 3), pathParameter(call, 4), pathParameter(call, 5)});
}

// Lines 1 and 3 expanded, and translated when the script runs in a language.
std::pair<QString, QString> fileTypeTexts(CommandCall& call)
{
    // Both texts are expanded here but not path-expanded; runCreateFileType applies ExpandPath
    // after translation, and runAdvertisedFileType never does.
    QString type = call.expanded(1);
    QString description = call.expanded(3);
    // Translation runs only when the LANGUAGE variable expands to a non-empty text.
    if (!call.vars().GetExpandedVariable(QStringLiteral("LANGUAGE")).isEmpty()) {
        // Offset 1 is the type and offset 2 is the description within the command's block; the
        // translated text is expanded again because a translation may hold variables.
        const auto translate = [&](const QString& text, int offset) {
            return call.vars().ExpandVariables(LocalizeVariableText(call.ctx.translations, call.ctx.lists.CompilerVariables, text,
                                                                    call.blockId(), offset));
        };
        type = translate(type, 1);
        description = translate(description, 2);
    }
    return {type, description};
}

void runCreateFileType(CommandCall& call)
{
    const auto [type, description] = fileTypeTexts(call);
    const auto path = [&](const QString& text) { return call.vars().ExpandPath(text); };
    // Five properties, in this order: type, parameter 2, description, parameter 4, parameter 5.
    QueueCommandProperties(call, {path(type), pathParameter(call, 2), path(description), pathParameter(call, 4),
                                  pathParameter(call, 5)});
}

void runAdvertisedFileType(CommandCall& call)
{
    const auto [type, description] = fileTypeTexts(call);
    // Three entries per command (the raw parameter 1, then the translated type and description),
    // so readers of fileTypeTranslations take them in threes.
    call.ctx.fileTypeTranslations << call.param(1) << type << description;
    // The queued entry carries no properties; the texts travel only through fileTypeTranslations.
    QueueCommandProperties(call, {});
}

} // namespace

void AddRegistryCommands(CommandTable& table)
{
    // Delete Registry has no check rule, since it defines no variable.
    AddCommand(table, "Delete Registry", runDeleteRegistry);
    // Read Registry and Check Registry both define the variable named in parameter 1.
    AddCommand(table, "Read Registry", runReadRegistry, {CheckRule::defines(1)});
    AddCommand(table, "Check Registry", runCheckRegistry, {CheckRule::defines(1)});
    // Register Library defines its result variable only when parameter 3 names one.
    AddCommand(table, "Register Library", runRegisterLibrary, {CheckRule::definesWhenNotEmpty(3)});
    AddCommand(table, "Write Registry", runWriteRegistry);
    AddCommand(table, "Create File Type", runCreateFileType);
    AddCommand(table, "Advertised File Type", runAdvertisedFileType);
}

} // namespace tarn::setup
