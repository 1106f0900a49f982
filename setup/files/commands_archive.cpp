// "Extract 7Zip Archive": the archive library unpacks on a worker thread while the
// interpreter keeps the wizard alive.
#include "platform/archive/archive_wrapper.h"
#include "setup/engine/command_call.h"
#include "setup/engine/worker.h"
#include "setup/fileutil/file_system.h"
#include "setup/files/file_commands.h"
#include "setup/system/wow64_mode.h"

namespace tarn::setup {

namespace {

struct DirectExtractParams {
    QString archive;  // native
    QString target;   // native
    QString password;
    bool overwriteAll = false;
    bool modeFlag = false;
};

class DirectExtractWorker : public Worker {
public:
    explicit DirectExtractWorker(DirectExtractParams params) : m_params(std::move(params)) {}
    bool succeeded() const { return m_succeeded; }
    QString errorText() const { return m_errorText; }

protected:
    void Execute() override
    {
        m_errorText.clear();
        const auto keepGoing = [this](qint32, qint32) { return !terminated(); };
        m_succeeded = tarn::archive::ExtractArchiveFiles(m_params.archive, m_params.password, m_params.target, m_params.modeFlag,
                                                         m_params.overwriteAll, m_errorText, nullptr, {}, {}, keepGoing);
        if (!m_succeeded && m_errorText.isEmpty())
            m_errorText = terminated() ? QStringLiteral("Cancelled") : QStringLiteral("The archive could not be extracted");
    }

private:
    DirectExtractParams m_params;
    bool m_succeeded = false;
    QString m_errorText;
};

void runExtract7ZipArchive(CommandCall& call)
{
    Wow64Scope scope(call.ctx, Wow64Scope::Redirection);
    const QString archive = PathParameter(call, 1);
    const QString target = PathParameter(call, 2);
    DirectExtractParams params{NativePath(archive), NativePath(target), call.expanded(4), ScriptTextToBool(call.param(5)),
                               ScriptTextToBool(call.param(6))};
    QString result;
    if (params.archive.isEmpty() || params.target.isEmpty()) {
        result = QString::fromLatin1(params.archive.isEmpty() ? tarn::archive::kArchiveNotFoundText
                                                              : "The target folder cannot be used: ")
            + (params.archive.isEmpty() ? QString() : target);
    } else {
        DirectExtractWorker worker(std::move(params));
        RunWorker(call.ctx, worker, true);
        result = worker.succeeded() ? QStringLiteral("SUCCESS") : worker.errorText();
    }
    call.setResultPlain(3, result);
}

} // namespace

void AddArchiveCommand(CommandTable& table)
{
    PlugHandler(table, "Extract 7Zip Archive", runExtract7ZipArchive);
}

} // namespace tarn::setup
