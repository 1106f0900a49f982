// "Find All Files": the listing with folders, progress and cancel, run on a worker
// thread while the interpreter keeps the wizard alive.
#pragma once

#include "setup/engine/worker.h"

#include <QString>
#include <QStringList>

#include <atomic>

namespace tarn::setup {

class EngineServices;

struct FindAllFilesParams {
    QString maskPath;
    bool recurse = false;
    bool includeFolders = false;
};

// Moves the progress bar one step per folder and shows each file found; stops at the
// worker's terminated flag with what it has.
class FindAllFilesWorker : public Worker {
public:
    FindAllFilesWorker(EngineServices& services, FindAllFilesParams params) : m_services(services), m_params(std::move(params)) {}
    QStringList result() const { return m_result; }

protected:
    void Execute() override;

private:
    EngineServices& m_services;
    FindAllFilesParams m_params;
    QStringList m_result;
    int m_folderCounter = 0;
};

// The same listing without progress and without a stop.
QStringList FindAllFilesQuiet(const QString& maskPath, bool recurse, bool includeFolders);

} // namespace tarn::setup
