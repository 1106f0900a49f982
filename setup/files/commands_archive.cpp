// "Extract 7Zip Archive": the archive library unpacks on a worker thread while the
// interpreter keeps the wizard alive.
#include "platform/archive/archive_wrapper.h"
#include "setup/engine/command_call.h"
#include "setup/engine/worker.h"
#include "setup/media/media_workers.h"
#include "setup/fileutil/file_system.h"
#include "setup/files/file_commands.h"
#include "setup/system/wow64_mode.h"

namespace tarn::setup {

namespace {

void runExtract7ZipArchive(CommandCall& call)
{
    Wow64Scope scope(call.ctx, Wow64Scope::Redirection);
    const QString archive = PathParameter(call, 1);
    const QString target = PathParameter(call, 2);
    DirectExtractParams params;
    params.archive = NativePath(archive);
    params.target = NativePath(target);
    params.password = call.expanded(4);
    params.overwriteAll = ScriptTextToBool(call.param(5));
    params.modeFlag = ScriptTextToBool(call.param(6));
    params.percentCompleteText = call.ctx.messages.text(21);
    QString result;
    if (params.archive.isEmpty() || params.target.isEmpty()) {
        result = QString::fromLatin1(params.archive.isEmpty() ? tarn::archive::kArchiveNotFoundText
                                                              : "The target folder cannot be used: ")
            + (params.archive.isEmpty() ? QString() : target);
    } else {
        DirectExtractMedia worker(call.ctx.services(), std::move(params));
        RunWorker(call.ctx, worker, true);
        result = worker.succeeded() ? QStringLiteral("SUCCESS") : worker.errorText();
        if (!worker.succeeded())
            call.ctx.services().WriteTraceLog(QStringLiteral("Extract 7Zip Archive ") + archive + QStringLiteral(": ")
                                              + worker.failure());
    }
    call.setResultPlain(3, result);
}

} // namespace

void AddArchiveCommand(CommandTable& table)
{
    AddCommand(table, "Extract 7Zip Archive", runExtract7ZipArchive, {CheckRule::defines(3)});
}

} // namespace tarn::setup
