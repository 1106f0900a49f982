// A wait box for tests: keeps its state and records every caption it was given.
#pragma once

#include "configurator/link/wait_box.h"

#include <QStringList>

namespace tarn::link::test {

class RecordingWaitBox : public WaitBoxService {
public:
    QString caption = WaitBoxRestingCaption;
    QStringList captions; // every caption set, in order
    QList<int> progressValues;
    int progress = 0;
    bool visible = false;
    bool progressVisible = false;
    int shows = 0;

    void SetCaption(const QString& text) override
    {
        caption = text;
        captions.append(text);
    }
    QString Caption() const override { return caption; }
    void Show() override
    {
        visible = true;
        ++shows;
    }
    void Hide() override { visible = false; }
    void SetProgress(int value) override
    {
        progress = value;
        progressValues.append(value);
    }
    bool IsVisible() const override { return visible; }
    void SetProgressVisible(bool on) override { progressVisible = on; }
    bool IsProgressVisible() const override { return progressVisible; }
};

} // namespace tarn::link::test
