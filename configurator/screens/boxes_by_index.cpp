/*
 * Keeps a form's boxes in a map by index and forwards each view call to the box found there. A
 * missing index does nothing, reads as empty text or reports disabled. The map holds raw pointers
 * that it never deletes. Its destructor only detaches them.
 */
#include "configurator/screens/boxes_by_index.h"

namespace tarn::screens {

BoxesByIndex::~BoxesByIndex()
{
    for (auto& [index, box] : boxes_)
        box->Detach();
}

SelectOnClickBox* BoxesByIndex::Box(int index) const
{
    const auto found = boxes_.find(index);
    // find is used rather than operator[] so that looking up a missing index never inserts a null
    // entry.
    return found == boxes_.end() ? nullptr : found->second;
}

QString BoxesByIndex::Text(int box) const
{
    const SelectOnClickBox* b = Box(box);
    return b ? b->text() : QString();
}

void BoxesByIndex::SetText(int box, const QString& text)
{
    if (SelectOnClickBox* b = Box(box))
        b->setText(text);
}

void BoxesByIndex::SelectAll(int box)
{
    if (SelectOnClickBox* b = Box(box))
        b->selectAll();
}

void BoxesByIndex::SetTypingLimit(int box, int maxLength)
{
    if (SelectOnClickBox* b = Box(box))
        b->SetTypingLimit(maxLength);
}

void BoxesByIndex::Focus(int box)
{
    if (SelectOnClickBox* b = Box(box))
        b->setFocus(Qt::OtherFocusReason);
}

void BoxesByIndex::SetEnabled(int box, bool enabled)
{
    if (SelectOnClickBox* b = Box(box))
        b->setEnabled(enabled);
}

bool BoxesByIndex::IsEnabled(int box) const
{
    const SelectOnClickBox* b = Box(box);
    // A box the form lacks counts as disabled.
    return b && b->isEnabled();
}

} // namespace tarn::screens
