/*
 * Walks a text's "$"-separated parts through a window of up to 128 slots holding parts and their
 * looked-up variables. Next moves a cursor through the window. Once the cursor comes within 32
 * parts of the window's end and the text is not used up, Fill shifts the unread parts to the
 * front, then splits off and looks up new ones.
 */
#include "setup/engine/named_parts.h"

#include <algorithm>
#include <span>

namespace tarn::setup {

bool NamedParts::Next()
{
    if (!started_) {
        started_ = true;
        Fill();
        return true;
    }
    if (IsLast())
        return false;
    ++at_;
    if (at_ + kLookedUpAhead >= count_ && !ended_)
        Fill();
    return true;
}

void NamedParts::Fill()
{
    // For example, with count_ 128 and at_ 100, kept is 28: those parts and variables move to
    // slots 0 to 27, and up to 100 new parts fill in behind them.
    const std::size_t kept = count_ - at_;
    std::copy(parts_.begin() + static_cast<std::ptrdiff_t>(at_), parts_.begin() + static_cast<std::ptrdiff_t>(count_),
              parts_.begin());
    std::copy(variables_.begin() + static_cast<std::ptrdiff_t>(at_),
              variables_.begin() + static_cast<std::ptrdiff_t>(count_), variables_.begin());
    at_ = 0;
    count_ = kept;
    const bool first = from_ == 0 && count_ == 0;
    while (count_ < kBatch && !ended_) {
        const qsizetype dollar = text_.indexOf(u'$', from_);
        ended_ = dollar < 0;
        parts_[count_++] = text_.mid(from_, (ended_ ? text_.size() : dollar) - from_);
        from_ = dollar + 1;
    }
    const std::span<const QStringView> added(parts_.data() + kept, count_ - kept);
    index_.FindAllIgnoringCase(added, std::span<int>(variables_.data() + kept, count_ - kept));
    // Only the very first Fill starts at text offset 0 with nothing kept. Its first part comes
    // before any "$", so that part names no variable.
    if (first)
        variables_[0] = -1;
    if (ended_)
        variables_[count_ - 1] = -1;
}

} // namespace tarn::setup
