/*
 * Runs the file listing on a worker with progress and cancel, or quietly; both fill ListingOptions
 * and hand them to FindFiles.
 */
#include "setup/files/find_all_files.h"

#include "setup/engine/engine_services.h"
#include "setup/fileutil/file_listing.h"

namespace tarn::setup {

void FindAllFilesWorker::Execute()
{
    ListingOptions options;
    options.recurse = m_params.recurse;
    options.includeFolders = m_params.includeFolders;
    options.stopRequested = [this] { return terminated(); };
    options.folderStarted = [this] {
        // The counter cycles through 0 to 100, the maximum passed below, so after folder 101 it
        // starts again at 0.
        m_folderCounter = (m_folderCounter + 1) % 101;
        m_services.SetProgressStatus(QStringLiteral("$IGNORE$"), m_folderCounter, 100, 0);
    };
    options.fileFound = [this](const QString& file) { m_services.SetProgressStatus(file, -1, 0, 0); };
    m_result = FindFiles(m_params.maskPath, options);
}

QStringList FindAllFilesQuiet(const QString& maskPath, bool recurse, bool includeFolders)
{
    ListingOptions options;
    options.recurse = recurse;
    options.includeFolders = includeFolders;
    return FindFiles(maskPath, options);
}

} // namespace tarn::setup
