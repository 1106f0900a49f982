// The parts of a text between its "$" signs, one after the other, each with the
// variable it names. Parts are split off and looked up a batch ahead, so that the
// look-ups of a batch overlap (see VariableIndex) and no list as long as the text is
// ever made.
#pragma once

#include "setup/engine/variable_index.h"

#include <QStringView>

#include <array>
#include <cstddef>

namespace tarn::setup {

class NamedParts {
public:
    NamedParts(QStringView text, const VariableIndex& index) : text_(text), index_(index) {}

    // Moves to the next part, the first one on the first call; false after the last.
    bool Next();
    QStringView Part() const { return parts_[at_]; }
    // The variable the part names; -1 for none. The text's first and last parts, with
    // no "$" on one side, name none.
    int Variable() const { return variables_[at_]; }
    bool IsLast() const { return ended_ && at_ + 1 == count_; }
    // The variable the part `ahead` places after this one names; -1 for none and for a
    // part not looked up yet. Up to kLookedUpAhead places ahead are always looked up.
    int VariableAhead(std::size_t ahead) const { return at_ + ahead < count_ ? variables_[at_ + ahead] : -1; }
    static constexpr std::size_t kLookedUpAhead = 32;

private:
    static constexpr std::size_t kBatch = 4 * kLookedUpAhead;
    // Keeps the parts from the current one on and splits off the next batch.
    void Fill();

    QStringView text_;
    const VariableIndex& index_;
    qsizetype from_ = 0; // where the text not split off yet starts
    bool started_ = false;
    bool ended_ = false; // the last part is split off
    std::array<QStringView, kBatch> parts_;
    std::array<int, kBatch> variables_;
    std::size_t count_ = 0;
    std::size_t at_ = 0;
};

} // namespace tarn::setup
