// "Extract 7Zip Archive": the archive library unpacks on a worker thread while the
// interpreter keeps the wizard alive.
#include "platform/archive/archive_wrapper.h"
#include "platform/files/held_name.h"
#include "platform/paths/machine_root_access.h"
#include "setup/engine/command_call.h"
#include "setup/engine/worker.h"
#include "setup/media/media_workers.h"
#include "setup/fileutil/file_system.h"
#include "setup/fileutil/script_file_access.h"
#include "setup/files/file_commands.h"
#include "setup/system/wow64_mode.h"

namespace tarn::setup {

namespace {

// The target folder as the extraction is given it. Inside the machine root it is opened
// from the root's handle (made when missing) and handed over as that open folder, so
// no link that another account puts on the way can turn the extraction elsewhere; the
// handle must stay open until the extraction ends. Empty, with `why`, when refused.
QString extractionTarget(const QString& native, tarn::files::FileHandle* held, QString* why)
{
    if (!InsideMachineRoot(native))
        return native;
    *held = tarn::paths::OpenFolderInMachineRoot(native, tarn::files::MissingFolders::Make, why);
    return *held ? tarn::files::HeldName(held->get()) : QString();
}

void runExtract7ZipArchive(CommandCall& call)
{
    Wow64Scope scope(call.ctx, Wow64Scope::Redirection);
    const QString archive = PathParameter(call, 1);
    const QString target = PathParameter(call, 2);
    const auto trace = [&](const QString& why) {
        call.ctx.services().WriteTraceLog(QStringLiteral("Extract 7Zip Archive ") + archive + QStringLiteral(": ") + why);
    };
    DirectExtractParams params;
    params.archive = NativePath(archive);
    params.password = call.expanded(4);
    params.overwriteAll = ScriptTextToBool(call.param(5));
    params.modeFlag = ScriptTextToBool(call.param(6));
    params.percentCompleteText = call.ctx.messages.text(21);
    tarn::files::FileHandle heldTarget;
    QString refused;
    const QString nativeTarget = NativePath(target);
    if (!params.archive.isEmpty() && !nativeTarget.isEmpty())
        params.target = extractionTarget(nativeTarget, &heldTarget, &refused);
    QString result;
    if (params.archive.isEmpty() || params.target.isEmpty()) {
        result = QString::fromLatin1(params.archive.isEmpty() ? tarn::archive::kArchiveNotFoundText
                                                              : "The target folder cannot be used: ")
            + (params.archive.isEmpty() ? QString() : target);
        if (!params.archive.isEmpty() && !refused.isEmpty())
            trace(refused);
    } else {
        DirectExtractMedia worker(call.ctx.services(), std::move(params));
        RunWorker(call.ctx, worker, true);
        result = worker.succeeded() ? QStringLiteral("SUCCESS") : worker.errorText();
        if (!worker.succeeded())
            trace(worker.failure());
    }
    call.setResultPlain(3, result);
}

} // namespace

void AddArchiveCommand(CommandTable& table)
{
    AddCommand(table, "Extract 7Zip Archive", runExtract7ZipArchive, {CheckRule::defines(3)});
}

} // namespace tarn::setup
