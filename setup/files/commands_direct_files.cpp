// The file and folder commands that act at once: listing, deleting a tree, existence
// and version tests, path parts and forms, disk space.
#include "setup/engine/comma_text.h"
#include "setup/engine/command_call.h"
#include "setup/engine/integer_text.h"
#include "setup/engine/worker.h"
#include "setup/fileutil/file_utilities.h"
#include "setup/fileutil/script_file_access.h"
#include "setup/files/delete_below.h"
#include "setup/files/file_commands.h"
#include "setup/files/find_all_files.h"
#include "setup/system/system_queries.h"
#include "setup/system/wow64_mode.h"

namespace tarn::setup {

namespace {

// The listing runs on a worker that the user may cancel; its result is joined with '|' into
// parameter 4's variable whether or not a cancel happened.
void runFindAllFiles(CommandCall& call)
{
    Wow64Scope scope(call.ctx, Wow64Scope::Redirection);
    FindAllFilesWorker worker(call.ctx.services(),
                              FindAllFilesParams{PathParameter(call, 1), ScriptTextToBool(call.param(2)),
                                                 ScriptTextToBool(call.param(3))});
    RunWorker(call.ctx, worker, true);
    call.setResult(4, ToDelimitedText(worker.result(), u'|'));
}

void runDeleteFilesRecursive(CommandCall& call)
{
    Wow64Scope scope(call.ctx, Wow64Scope::Redirection);
    const QString mask = PathParameter(call, 1);
    const QString folder = ExtractFilePath(mask);
    // A drive's root, the machine itself or a path that came out empty is never
    // emptied, whatever the mask says.
    if (!IsRemovableTree(folder))
        return;
    // The command reports no failure to the script; the trace log says what stayed.
    const auto tell = [&call](const QString& why) { call.ctx.services().WriteTraceLog(call.name() + QStringLiteral(": ") + why); };
    // The trailing backslash is dropped before opening, and this same text is the start of every
    // path named in the trace log.
    const QString native = NativePath(RemoveTrailingBackslash(folder));
    QString why;
    // The folder is opened once, and the sweep reaches everything below relative to that handle
    // rather than by full paths.
    const tarn::files::FileHandle start = OpenScriptFolder(native, &why);
    if (!start)
        return tell(why);
    // Links of another account are kept only when the folder lies inside the machine root;
    // elsewhere every matching file is unlinked.
    DeleteMatchingBelow(start.get(), native, DeletionBelow{ExtractFileName(mask), InsideMachineRoot(native), tell});
}

void runDoesFileFolderExist(CommandCall& call)
{
    Wow64Scope scope(call.ctx, Wow64Scope::Redirection);
    const QString path = PathParameter(call, 2);
    // Parameter 3 picks the test: true looks for a file, false for a folder.
    const bool exists = ScriptTextToBool(call.param(3)) ? FileExistsAnsi(path) : DirectoryExistsAnsi(path);
    call.setResultPlain(1, BoolToScriptText(exists));
}

void runGetFileVersion(CommandCall& call)
{
    Wow64Scope scope(call.ctx, Wow64Scope::Redirection);
    const FileVersion version = GetFileVersionNumbers(PathParameter(call, 1));
    // Parameter 2 names the variable itself rather than a result slot, so the version text is
    // assigned to it by name.
    call.vars().AssignVariable(PlainVariableName(call.param(2)), version.text(), call.actionContext());
}

void runCheckFileVersion(CommandCall& call)
{
    Wow64Scope scope(call.ctx, Wow64Scope::Redirection);
    const FileVersion version = GetFileVersionNumbers(PathParameter(call, 2));
    // The reference is another file's version when parameter 3 is true, otherwise the version text
    // in parameter 5.
    const FileVersion reference = ScriptTextToBool(call.param(3)) ? GetFileVersionNumbers(PathParameter(call, 4))
                                                                   : VersionFromText(call.expanded(5));
    // Only a strictly newer version gives true; an equal one gives false.
    call.setResultPlain(1, BoolToScriptText(CompareVersions(version, reference) > 0));
}

QString pathPart(const QString& value, qint32 code)
{
    switch (code) {
    case 0:
        return ExtractFileName(value);
    case 1:
        return ExtractBaseName(value);
    case 2:
        return ExtractFileExtNoDot(value);
    case 3:
        return AddTrailingBackslash(ExtractFilePath(value));
    case 4:
        // Dropping the trailing backslash first makes the second ExtractFilePath step up one level
        // instead of returning the same folder again.
        return AddTrailingBackslash(ExtractFilePath(RemoveTrailingBackslash(ExtractFilePath(value))));
    case 5:
        return AddTrailingBackslash(ExtractFileDrive(value));
    case 6: {
        QString out = value;
        // One replace pass leaves pairs behind in longer runs, so the loop repeats until none is
        // left: four backslashes become two, then one.
        while (out.contains(QLatin1String("\\\\")))
            out.replace(QLatin1String("\\\\"), QLatin1String("\\"));
        return out;
    }
    default:
        return value;
    }
}

void runExtractPath(CommandCall& call)
{
    const QString name = call.param(1);
    // The variable named in parameter 1 is read, expanded as a path, and later overwritten with
    // the chosen part.
    const QString value = call.vars().ExpandPath(call.vars().GetVariableValue(name));
    const qint32 code = RequireScriptInteger(call.param(2));
    call.vars().SetVariableValue(name, pathPart(value, code), call.actionContext());
}

void runConvertPath(CommandCall& call)
{
    Wow64Scope scope(call.ctx, Wow64Scope::Redirection);
    const QString name = call.param(1);
    const QString value = call.vars().ExpandPath(call.vars().GetVariableValue(name));
    // True asks for the short form and false for the long form; either result replaces the
    // variable's value.
    const QString converted = ScriptTextToBool(call.param(2)) ? GetShortPath(value) : GetLongPathName(value);
    call.vars().SetVariableValue(name, converted, call.actionContext());
}

void runCheckDiskSpace(CommandCall& call)
{
    Wow64Scope scope(call.ctx, Wow64Scope::Redirection);
    const QString path = PathParameter(call, 2);
    // Parameter 3 true asks for free bytes and false for total size; the count is 64-bit, so large
    // disks are not cut short.
    const qint64 bytes = ScriptTextToBool(call.param(3)) ? GetDiskFreeBytes(path) : GetDiskTotalBytes(path);
    call.setResult(1, Int64ToText(bytes));
}

} // namespace

void AddDirectFileCommands(CommandTable& table)
{
    AddCommand(table, "Find All Files", runFindAllFiles, {CheckRule::required(4, QStringLiteral("Variable required")), CheckRule::defines(4)});
    // It is the only command in this table registered without a check rule.
    AddCommand(table, "Delete Files Recursive", runDeleteFilesRecursive);
    AddCommand(table, "Does File/Folder Exist", runDoesFileFolderExist, {CheckRule::defines(1)});
    AddCommand(table, "Get File Version", runGetFileVersion, {CheckRule::defines(2)});
    AddCommand(table, "Check File Version", runCheckFileVersion, {CheckRule::defines(1)});
    AddCommand(table, "Extract Path", runExtractPath, {CheckRule::definedVariable(1)});
    AddCommand(table, "Convert Path", runConvertPath, {CheckRule::definedVariable(1)});
    AddCommand(table, "Check Disk Space", runCheckDiskSpace, {CheckRule::required(1, QStringLiteral("Variable required")), CheckRule::defines(1)});
}

} // namespace tarn::setup
