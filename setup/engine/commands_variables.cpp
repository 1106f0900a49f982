// Variable commands: assignment (with the persist flag), translated assignment,
// temporary files and the process environment.
#include "platform/text/ansi_code_page.h"
#include "setup/engine/command_call.h"
#include "setup/engine/installer_queue.h"
#include "setup/engine/integer_text.h"
#include "setup/engine/script_check.h"
#include "setup/engine/script_error.h"

#include "platform/files/below_folder.h"
#include "platform/files/file_handle.h"
#include "platform/paths/native_files.h"
#include "platform/paths/paths.h"

#include <QByteArray>
#include <QDir>
#include <QProcessEnvironment>
#include <QRandomGenerator>

#include <cerrno>
#include <optional>

#include <fcntl.h>

namespace tarn::setup {

namespace {

const QString kPersistMarker = QStringLiteral("$QOPF$QOPF$");

bool languageActive(CommandCall& call)
{
    return !call.vars().GetExpandedVariable(QStringLiteral("LANGUAGE")).isEmpty();
}

QString localized(CommandCall& call, const QString& text, const QString& key)
{
    return call.vars().ExpandVariables(
        LocalizeVariableText(call.ctx.translations, call.ctx.lists.CompilerVariables, text, key, 1));
}

void runSetVariable(CommandCall& call)
{
    const QString line = call.param(1);
    const qsizetype marker = line.indexOf(kPersistMarker);
    const QString written = marker >= 0 ? line.left(marker) : line;
    const bool persist = marker >= 0 && line.mid(marker + kPersistMarker.size()) == QLatin1String("TRUE");
    const QString name = PlainVariableName(written);

    QString value = call.expanded(2);
    if (languageActive(call))
        value = localized(call, value, call.blockId());
    const QString context = QStringLiteral("Set Variable Action");
    call.vars().DefineIfMissing(name, context);
    call.vars().SetVariableValue(name, value, context);
    if (persist)
        call.vars().AddPersistentVariable(name);

    // A script that moves the progress bar expects the dialog to show it at once.
    call.ctx.busy = true;
    if (name.compare(QLatin1String("PROGRESS"), Qt::CaseInsensitive) == 0
        || name.compare(QLatin1String("PROGRESSTEXT"), Qt::CaseInsensitive) == 0)
        call.ctx.services().RefreshProgressDialog(call.vars().GetExpandedVariable(QStringLiteral("PROGRESSTEXT")), false,
                                                  ScriptIntegerOr(call.vars().GetExpandedVariable(QStringLiteral("PROGRESS")), 0),
                                                  100, 0);
    call.ctx.busy = false;
}

void runLocalizationVariable(CommandCall& call)
{
    QString value = call.expanded(2);
    if (languageActive(call))
        value = localized(call, value, QStringLiteral("KNAPWEED$") + call.param(1) + QStringLiteral("$KNAPWEED"));
    call.setResult(1, value);
}

void runGetTemporaryFile(CommandCall& call)
{
    const QString folder = call.ctx.run.TempFolder;
    const QString native = folder.isEmpty() ? QString() : tarn::paths::toNative(folder);
    // Made in the folder reached from the machine root's handle, exclusively with
    // owner-only rights, and kept after the command.
    QString why;
    const tarn::files::FileHandle at =
        native.isEmpty() ? tarn::files::FileHandle()
                         : tarn::paths::OpenFolderAt(native, tarn::files::MissingFolders::Refuse, &why);
    if (!at)
        throw ScriptError(QStringLiteral("Unable to create a temporary file in ") + folder);
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QByteArray name =
            "vaq" + QByteArray::number(QRandomGenerator::system()->bounded(0x1000000), 16).rightJustified(6, '0') + ".tmp";
        const tarn::files::FileHandle file(
            ::openat(at.get(), name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (file) {
            call.setResult(1, tarn::paths::toWindows(QDir(native).filePath(QString::fromLatin1(name))));
            return;
        }
        if (errno != EEXIST)
            throw ScriptError(QStringLiteral("Unable to create a temporary file in ") + folder + QStringLiteral(": ")
                              + tarn::files::SystemErrorText(errno));
    }
    throw ScriptError(QStringLiteral("Unable to create a temporary file in ") + folder);
}

// Scripts name variables as Windows does, without regard to case ("temp", "Path"). A
// variable of exactly that name wins; among names that differ only in case (which Linux
// allows) the first in the environment's sorted order is taken.
std::optional<QString> environmentValue(const QProcessEnvironment& environment, const QString& name)
{
    if (environment.contains(name))
        return environment.value(name);
    const QString wanted = tarn::text::AnsiUpperText(name);
    for (const QString& key : environment.keys()) {
        if (tarn::text::AnsiUpperText(key) == wanted)
            return environment.value(key);
    }
    return std::nullopt;
}

// The system's expansion of environment references: each "%NAME%" whose name is set
// becomes its value; one whose name is not set stays as written, and the text goes on
// after its closing "%". A "%" without a closing one stays as it is.
QString expandEnvironmentReferences(const QString& text, const QProcessEnvironment& environment)
{
    QString result;
    qsizetype at = 0;
    while (at < text.size()) {
        const qsizetype open = text.indexOf(u'%', at);
        const qsizetype close = open < 0 ? -1 : text.indexOf(u'%', open + 1);
        if (close < 0) {
            result += QStringView(text).mid(at);
            break;
        }
        result += QStringView(text).mid(at, open - at);
        const QString name = text.mid(open + 1, close - open - 1);
        const std::optional<QString> value = name.isEmpty() ? std::nullopt : environmentValue(environment, name);
        result += value ? *value : text.mid(open, close - open + 1);
        at = close + 1;
    }
    return result;
}

void runGetEnvironment(CommandCall& call)
{
    const QString name = call.expanded(1);
    const QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // A name that holds "%" itself ("A%-%B") is expanded as one text, as the system does.
    const QString value = name.isEmpty() ? environment.toStringList().join(QStringLiteral("$NEWLINE$"))
                                         : expandEnvironmentReferences(u'%' + name + u'%', environment);
    call.setResult(2, value);
}

void runSetEnvironment(CommandCall& call)
{
    // The installer carries the change out; the command only activates its rows.
    QueueCommandProperties(call, {call.vars().ExpandPath(call.expanded(2))});
}

std::optional<QString> checkSetVariable(CheckCall& call)
{
    const QString line = call.param(1);
    const qsizetype marker = line.indexOf(kPersistMarker);
    call.define(marker >= 0 ? line.left(marker) : line);
    return std::nullopt;
}

} // namespace

void AddVariableCommands(CommandTable& table)
{
    table.add({QStringLiteral("Set Variable"), runSetVariable, {CheckRule::customCheck(checkSetVariable)}});
    table.add({QStringLiteral("Localization Variable"), runLocalizationVariable, {CheckRule::defines(1)}});
    table.add({QStringLiteral("Get Temporary File"), runGetTemporaryFile, {CheckRule::defines(1)}});
    table.add({QStringLiteral("Get Environment"), runGetEnvironment, {CheckRule::defines(2)}});
    table.add({QStringLiteral("Set Environment"), runSetEnvironment, {}});
}

} // namespace tarn::setup
