// The settings screens' boxes for tests: texts by screen and box, and a record of what
// the code under test did to them.
#pragma once

#include "configurator/screens/screen_boxes.h"

#include <QMap>
#include <QPair>
#include <QStringList>

namespace tarn::link::test {

class FakeScreenBoxes : public tarn::screens::ScreenBoxes {
public:
    // Texts are kept and recorded by screen number, as the tests name them.
    QMap<QPair<int, int>, QString> texts;
    QStringList calls;
    int activeBox = 0;

    void set(int screen, int box, const QString& text) { texts[{screen, box}] = text; }
    QString text(int screen, int box) const { return texts.value({screen, box}); }

    bool HasBox(Screen screen, int box) const override { return texts.contains({ScreenNumber(screen), box}); }
    QString BoxText(Screen screen, int box) const override { return texts.value({ScreenNumber(screen), box}); }
    void SetBoxText(Screen screen, int box, const QString& text) override
    {
        texts[{ScreenNumber(screen), box}] = text;
        calls.append(QStringLiteral("SetBoxText(%1,%2,%3)").arg(ScreenNumber(screen)).arg(box).arg(text));
    }
    void FocusBox(Screen screen, int box) override
    {
        calls.append(QStringLiteral("FocusBox(%1,%2)").arg(ScreenNumber(screen)).arg(box));
    }
    void RefreshTextBoxes(Screen screen) override
    {
        calls.append(QStringLiteral("RefreshTextBoxes(%1)").arg(ScreenNumber(screen)));
    }
    int ActiveBoxIndex() const override { return activeBox; }
    void SetActiveBoxIndex(int box) override
    {
        activeBox = box;
        calls.append(QStringLiteral("SetActiveBoxIndex(%1)").arg(box));
    }
};

} // namespace tarn::link::test
