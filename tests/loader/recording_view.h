// A loader view that remembers what the logic showed, for tests without windows.
#pragma once

#include "loader/loader_view.h"

#include <QList>
#include <QMap>
#include <QStringList>

#include <deque>
#include <functional>

namespace tarn::loader::test {

// Every view call is recorded into the public fields below or counted, and never drawn, so a test
// runs the logic and then reads what it showed. The two std::function hooks let a test act on the
// unit in the middle of a flow, at the moment a status or progress value arrives.
class RecordingView : public LoaderView {
public:
    QStringList statuses;
    QStringList current;
    QStringList fresh;   // the new-information list
    QMap<LoaderControl, bool> enabled;
    // Holds one copy of enabled for each chooseFile call, taken before the answer is returned, so
    // a test can check which controls were on while the chooser was open.
    QList<QMap<LoaderControl, bool>> enabledWhileChoosing;
    int portDialogs = 0;
    int upgradeDisplays = 0;
    int quits = 0;
    QStringList chooserFilters;
    QStringList chooserFolders;
    // Answers are used front first, one for each chooseFile call. Once the queue is empty, every
    // later call returns an empty string.
    std::deque<QString> chooserAnswers;   // empty answer: cancelled
    struct Progress {
        QString fileName;
        // A length and maximum of -1 mean openProgress has not been called since this record was
        // made.
        qint64 length = -1;
        int maximum = -1;
        QList<int> values;
        bool open = false;
    } progress;

    // Hooks for tests that act on the unit at a given point of a flow.
    std::function<void(const QString&)> onStatus;
    std::function<void(int)> onProgress;

    // Returns the latest status, or an empty string while none has been shown.
    QString status() const { return statuses.isEmpty() ? QString() : statuses.back(); }

    void showStatus(const QString& text) override
    {
        // The text is stored before the hook runs, so status() already returns it from inside
        // onStatus.
        statuses << text;
        if (onStatus)
            onStatus(text);
    }
    void clearList(InfoList list) override { (list == InfoList::Current ? current : fresh).clear(); }
    void addListItem(InfoList list, const QString& text) override
    {
        (list == InfoList::Current ? current : fresh) << text;
    }
    void setControlEnabled(LoaderControl control, bool on) override { enabled[control] = on; }
    void moveToTwips(const QPointF&) override {}
    void showPortDialog() override { ++portDialogs; }
    void showUpgradeDisplay() override { ++upgradeDisplays; }
    void openProgress(const QString& fileName, qint64 length, int maximum) override
    {
        // Reopening replaces the whole record, which also drops the values of any earlier run.
        progress = {fileName, length, maximum, {}, true};
    }
    void setProgress(int value) override
    {
        progress.values << value;
        if (onProgress)
            onProgress(value);
    }
    // Only the open flag is cleared, so a test can still read the file name and the values after
    // the close.
    void closeProgress() override { progress.open = false; }
    QString chooseFile(const QString& filter, const QString& initialFolder) override
    {
        chooserFilters << filter;
        chooserFolders << initialFolder;
        // Copies the map as it stands at this call; later changes to enabled do not reach the
        // copy.
        enabledWhileChoosing << enabled;
        if (chooserAnswers.empty())
            return {};
        const QString answer = chooserAnswers.front();
        chooserAnswers.pop_front();
        return answer;
    }
    void quit() override { ++quits; }
};

} // namespace tarn::loader::test
