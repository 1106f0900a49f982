// INI and text-file commands. The two text-file commands share one open reader per
// run, so a script can read a file line by line with repeated reads.
#include "setup/engine/command_call.h"
#include "setup/engine/installer_queue.h"
#include "setup/engine/script_variables.h"
#include "setup/fileutil/file_system.h"
#include "setup/files/file_commands.h"
#include "setup/files/ini_file.h"
#include "setup/files/text_file.h"
#include "setup/system/wow64_mode.h"

namespace tarn::setup {

namespace {

// A file parameter with this prefix asks for the whole rest of the file in one read; the prefix is
// stripped before the path is used.
const QString kReadAllPrefix = QStringLiteral("#READALL\\");

void closeReader(EngineContext& ctx)
{
    // Dropping both the device and its name makes the next read of any file open it from the
    // start.
    ctx.textReaderFile.reset();
    ctx.textReaderName.clear();
}

bool isReaderFile(const EngineContext& ctx, const QString& file)
{
    // Names are compared lower-cased, so C:\A.TXT and c:\a.txt share one reader; while no reader
    // is open, nothing matches.
    return !ctx.textReaderName.isEmpty() && ctx.textReaderName.toLower() == file.toLower();
}

void runEditIniFile(CommandCall& call)
{
    QStringList values;
    // Parameters 1, 4, 5 and 6 are queued as properties in that order.
    for (int k : {1, 4, 5, 6})
        values.append(PathParameter(call, k));
    QueueCommandProperties(call, values);
}

void runGetIniFileSettings(CommandCall& call)
{
    Wow64Scope scope(call.ctx, Wow64Scope::Redirection);
    const QString file = PathParameter(call, 2);
    const QString section = PathParameter(call, 3);
    const QString key = PathParameter(call, 4);
    QString value;
    // Without both a section and a key no file is read, and the result is empty text.
    if (!section.isEmpty() && !key.isEmpty()) {
        const QString native = NativePath(file);
        if (!native.isEmpty())
            value = ReadIniValue(native, section, key);
    }
    call.setResultPlain(1, value);
}

void runReadFromTextFile(CommandCall& call)
{
    Wow64Scope scope(call.ctx, Wow64Scope::Redirection);
    EngineContext& ctx = call.ctx;
    QString file = PathParameter(call, 1);
    const QString lineVariable = call.param(2);
    const QString endVariable = call.param(3);
    // Both variables exist after the command even when the file cannot be opened.
    call.vars().DefineIfMissing(lineVariable, call.actionContext());
    if (!endVariable.isEmpty())
        call.vars().DefineIfMissing(endVariable, call.actionContext());
    const auto setEnd = [&](bool atEnd) {
        if (!endVariable.isEmpty())
            call.vars().SetVariableValue(endVariable, BoolToScriptText(atEnd), call.actionContext());
    };

    const bool readAll = file.startsWith(kReadAllPrefix);
    if (readAll)
        file.remove(0, kReadAllPrefix.size());

    // Naming a different file than the open one closes the old reader and opens the new one, so a
    // read continues only while the same file is named.
    if (!isReaderFile(ctx, file)) {
        closeReader(ctx);
        const QString native = NativePath(file);
        QString error;
        // An empty native path opens nothing and leaves error empty, so only the end flag is set
        // and nothing is traced.
        ctx.textReaderFile = native.isEmpty() ? nullptr : OpenTextForReading(native, &error);
        if (!ctx.textReaderFile) {
            if (!error.isEmpty())
                ctx.services().WriteTraceLog(call.name() + QStringLiteral(": cannot read ") + error);
            setEnd(true);
            return;
        }
        ctx.textReaderName = file;
    }

    QIODevice& reader = *ctx.textReaderFile;
    // At end of file the line variable keeps its previous value; only the end flag changes.
    if (!reader.atEnd()) {
        QString text;
        if (readAll) {
            while (!reader.atEnd()) {
                const QString line = ReadAnsiLine(reader);
                // No token follows the last line: lines a, b and c become a$NEWLINE$b$NEWLINE$c.
                text += reader.atEnd() ? line : line + QStringLiteral("$NEWLINE$");
            }
        } else {
            text = ReadAnsiLine(reader);
        }
        call.vars().SetVariableValue(lineVariable, text, call.actionContext());
    }
    const bool atEnd = reader.atEnd();
    // Closing at the end lets the next read of the same file start again at its first line.
    if (atEnd)
        closeReader(ctx);
    setEnd(atEnd);
}

void runWriteToTextFile(CommandCall& call)
{
    Wow64Scope scope(call.ctx, Wow64Scope::Redirection);
    const QString file = PathParameter(call, 1);
    const QString text = NewlineTokensToText(call.expanded(2));
    // An open reader on this file is closed first, so a later read starts afresh on the new
    // contents.
    if (isReaderFile(call.ctx, file))
        closeReader(call.ctx);
    const QString native = NativePath(file);
    // An empty native path writes nothing and leaves no trace line.
    if (native.isEmpty())
        return;
    // The command reports no failure to the script; the trace log says why nothing
    // was written.
    const auto leave = [&](const QString& why) {
        call.ctx.services().WriteTraceLog(call.name() + QStringLiteral(": cannot write ") + why);
    };
    bool missing = false;
    QString why;
    const auto bytes = ReadTextFileBytes(native, kMaxTextFileBytes, &missing, &why);
    // A file that is there but cannot be read is left alone: writing the new line
    // alone would lose its contents.
    if (!bytes && !missing)
        return leave(why);
    // A missing file starts with no lines, so the saved file holds only the new text.
    QStringList lines = bytes ? SplitAnsiLines(*bytes) : QStringList();
    // Parameter 3 true puts the text before the first existing line; false puts it after the last.
    if (ScriptTextToBool(call.expanded(3)))
        lines.prepend(text);
    else
        lines.append(text);
    if (!SaveAnsiLines(native, lines, &why))
        leave(why);
}

} // namespace

void AddIniAndTextFileCommands(CommandTable& table)
{
    AddCommand(table, "Edit INI File", runEditIniFile);
    AddCommand(table, "Get INI File Settings", runGetIniFileSettings, {CheckRule::defines(1)});
    AddCommand(table, "Read from Text File", runReadFromTextFile, {CheckRule::defines(2), CheckRule::defines(3)});
    AddCommand(table, "Write to Text File", runWriteToTextFile);
}

} // namespace tarn::setup
