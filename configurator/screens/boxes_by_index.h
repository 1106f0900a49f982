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

} // namespace tarn::screens
