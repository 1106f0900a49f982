// A form's numeric boxes by their index, and what the form's view does to one of them.
// A box the form does not have is left alone (its text reads empty). When the form goes
// away, its boxes are detached first: focus leaving them on the way is no edit.
#pragma once

#include "configurator/screens/select_on_click_box.h"

#include <QString>

#include <map>

namespace tarn::screens {

class BoxesByIndex {
public:
    BoxesByIndex() = default;
    ~BoxesByIndex();
    BoxesByIndex(const BoxesByIndex&) = delete;
    BoxesByIndex& operator=(const BoxesByIndex&) = delete;

    void Add(int index, SelectOnClickBox* box) { boxes_[index] = box; }
    SelectOnClickBox* Box(int index) const;

    QString Text(int box) const;
    void SetText(int box, const QString& text);
    void SelectAll(int box);
    void SetTypingLimit(int box, int maxLength);
    void Focus(int box);
    void SetEnabled(int box, bool enabled);
    bool IsEnabled(int box) const;

private:
    std::map<int, SelectOnClickBox*> boxes_;
};

// The box half of a form's view (a view built on BoxArrayView), answered from the form's
// boxes by index; the form adds how a box is coloured and the rest of its view.
template <class View>
class BoxArrayForm : public View {
public:
    bool HasBox(int box) const override { return boxes_.Box(box) != nullptr; }
    QString BoxText(int box) const override { return boxes_.Text(box); }
    void SetBoxText(int box, const QString& text) override { boxes_.SetText(box, text); }
    void SelectAllText(int box) override { boxes_.SelectAll(box); }
    void SetMaxLength(int box, int maxLength) override { boxes_.SetTypingLimit(box, maxLength); }
    void FocusBox(int box) override { boxes_.Focus(box); }
    void SetBoxEnabled(int box, bool enabled) override { boxes_.SetEnabled(box, enabled); }
    bool IsBoxEnabled(int box) const override { return boxes_.IsEnabled(box); }

protected:
    BoxesByIndex boxes_;
};

} // namespace tarn::screens
