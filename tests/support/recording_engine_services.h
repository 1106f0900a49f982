// Engine services for tests: every call the interpreter makes is recorded, and the
// answers it asks for come from the test.
#pragma once

#include "setup/engine/engine_services.h"

#include <QList>
#include <QStringList>

#include <optional>

namespace tarn::setup {

// Records every call so tests can look at what the interpreter asked for.
class RecordingServices : public EngineServices {
public:
    struct Progress {
        QString text;
        qint64 position, maximum, minimum;
    };
    QStringList traceLines;
    QList<Progress> progress;
    QList<Progress> refreshes;
    QList<int> pumpPositions;
    QStringList errorMessages;
    QStringList errorCaptions;
    int reboots = 0;
    QString rebootRefusal; // when not empty, restarts are refused with this reason
    int cancelState = 1;
    int freedDialogs = 0;
    int bootStraps = 0;
    int instanceDataWrites = 0;
    QList<qintptr> dialogResults; // answers ShowDialog gives in order (6 when used up)
    QStringList shownDialogs;
    std::optional<QString> languageAnswer;
    bool languageAnswerSet = false;
    QStringList offeredLanguages;

    void WriteTraceLog(const QString& line) override { traceLines.append(line); }
    void SetProgressStatus(const QString& text, qint64 position, qint64 maximum, qint64 minimum) override
    {
        progress.append(Progress{text, position, maximum, minimum});
    }
    int GetCancelState() override { return cancelState; }
    void RefreshProgressDialog(const QString& text, bool, qint64 position, qint64 maximum, qint64 minimum) override
    {
        refreshes.append(Progress{text, position, maximum, minimum});
    }
    qintptr ShowDialog(const QString& key, QString* customText, bool wait) override;
    void ShowErrorMessage(const QString& text, const QString& caption) override
    {
        errorMessages.append(text);
        errorCaptions.append(caption);
    }
    void ProcessPendingMessages(int position) override { pumpPositions.append(position); }
    void ProcessOneMessage() override {}
    bool RebootComputer(QString* error) override
    {
        ++reboots;
        *error = rebootRefusal;
        return rebootRefusal.isEmpty();
    }
    std::optional<QString> ChooseLanguage(const QStringList& languages, const QString& preselected) override;
    void RunBootStrap(EngineContext&) override { ++bootStraps; }
    void WriteInstanceData(EngineContext&) override { ++instanceDataWrites; }
    void FreeDialogs() override { ++freedDialogs; }
};

} // namespace tarn::setup
