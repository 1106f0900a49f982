// The file and folder commands that Windows Installer carries out: each queues its
// run-time parameter values as installer properties; the package's rows do the work
// when "Apply Changes" runs.
#include "setup/engine/command_call.h"
#include "setup/engine/script_variables.h"
#include "setup/engine/script_check.h"
#include "setup/engine/installer_queue.h"
#include "setup/engine/language_file.h"
#include "setup/engine/translations.h"
#include "setup/files/file_commands.h"
#include "setup/media/web_media.h"

namespace tarn::setup {

namespace {

// Each listed parameter, expanded and taken as a path, in the order given.
QStringList pathParameters(CommandCall& call, std::initializer_list<int> lines)
{
    QStringList values;
    for (int k : lines)
        values.append(PathParameter(call, k));
    return values;
}

bool translationActive(CommandCall& call)
{
    // Translation is used only when the LANGUAGE variable expands to non-empty text.
    return !call.vars().GetExpandedVariable(QStringLiteral("LANGUAGE")).isEmpty();
}

QString translated(CommandCall& call, const QString& text, int lineOffset)
{
    // The text is looked up by this block and line offset in the translations, and variables in
    // the result are expanded afterwards.
    return call.vars().ExpandVariables(
        LocalizeVariableText(call.ctx.translations, call.ctx.lists.CompilerVariables, text, call.blockId(), lineOffset));
}

// The installer's "short|long" file name: the first six characters trimmed, "~1|",
// then the whole name.
QString installerFileName(const QString& name)
{
    // For "  My App" the first six characters "  My A" trim to "My A", which gives "My A~1|  My
    // App".
    QString shortPart = name.left(6);
    qsizetype start = 0;
    qsizetype end = shortPart.size();
    // Every character at or below the space code, control characters included, counts as blank.
    while (start < end && shortPart.at(start).unicode() <= u' ')
        ++start;
    while (end > start && shortPart.at(end - 1).unicode() <= u' ')
        --end;
    return shortPart.mid(start, end - start) + QStringLiteral("~1|") + name;
}

void runCreateFolder(CommandCall& call)
{
    QueueCommandProperties(call, pathParameters(call, {1}));
}

void runCreateShortcut(CommandCall& call)
{
    QString name = call.expanded(2);
    QString description = call.expanded(4);
    // Name and description are expanded first; when a language is active they are replaced by
    // their translated and re-expanded text.
    if (translationActive(call)) {
        name = translated(call, name, 1);
        description = translated(call, description, 2);
    }
    // The id returned here builds the key "P<id>_1", which is recorded with the installer file
    // name and the description, adding three entries per shortcut.
    const QString id = QueueCommandProperties(call, pathParameters(call, {3, 1, 5, 6}));
    call.ctx.shortcutTranslations << QStringLiteral("P") + id + QStringLiteral("_1") << installerFileName(name)
                                  << description;
}

void runCopyMoveLocalFiles(CommandCall& call)
{
    QueueCommandProperties(call, pathParameters(call, {1, 3}));
}

void runDeleteFiles(CommandCall& call)
{
    QueueCommandProperties(call, pathParameters(call, {1}));
}

void runInstallFiles(CommandCall& call)
{
    // This command's media, looked up by the command's index, is fetched before its target folder
    // is queued.
    FetchCommandMedia(call.ctx, call.ctx.lists.ScriptCommandMedia.value(call.index()));
    QueueCommandProperties(call, pathParameters(call, {3}));
}

std::optional<QString> checkDeleteFiles(CheckCall& call)
{
    // Both mode flags, parameters 3 and 4, false is refused; one of them true is enough.
    if (!ScriptTextToBool(call.param(3)) && !ScriptTextToBool(call.param(4)))
        return QStringLiteral("At least one delete mode must be selected");
    return std::nullopt;
}

} // namespace

void AddInstallerFileCommands(CommandTable& table)
{
    AddCommand(table, "Create Folder", runCreateFolder);
    AddCommand(table, "Create Shortcut", runCreateShortcut);
    // Advertised Shortcut shares the Create Shortcut handler, so both queue the same four paths
    // and translation entries.
    AddCommand(table, "Advertised Shortcut", runCreateShortcut);
    AddCommand(table, "Copy/Move Local Files", runCopyMoveLocalFiles);
    AddCommand(table, "Delete Files", runDeleteFiles, {CheckRule::customCheck(checkDeleteFiles)});
    AddCommand(table, "Install Files", runInstallFiles,
               {CheckRule::required(3, QStringLiteral("A target folder must be specified for files that are being installed.\r"
                                                      "The value $TARGETDIR$ represents the destination folder chosen by the user."))});
}

} // namespace tarn::setup
