// Finds a variable of the store by its name. The names lie one after the other in one
// block, in store order, and an open table holds each name's hash beside its number:
// a look-up reads one table entry and, only when the hashes agree, the name itself.
// A text's references are looked up together, so that the reads of a large store
// overlap instead of waiting on memory one after the other.
#pragma once

#include <QChar>
#include <QStringView>

#include <cstdint>
#include <span>
#include <vector>

namespace tarn::setup {

class VariableIndex {
public:
    VariableIndex();

    // The number of the variable with exactly this key (its upper-case name); -1 for none.
    int Find(QStringView key) const;
    // The number of the variable the name names, case ignored as the store ignores it;
    // -1 for none.
    int FindIgnoringCase(QStringView name) const;
    // FindIgnoringCase for every name, into variables (one entry per name).
    void FindAllIgnoringCase(std::span<const QStringView> names, std::span<int> variables) const;

    // Adds a key not yet present as the next variable.
    void Add(QStringView key);
    void Clear();

    int Count() const { return static_cast<int>(nameStarts_.size()) - 1; }
    // Of every key added since the last clear: a longer text names no variable.
    qsizetype LongestName() const { return longestName_; }

private:
    struct Slot {
        std::uint32_t hash = 0;
        int variable = -1; // -1: empty
    };

    template <typename Map>
    std::uint32_t HashOf(QStringView text, Map map) const;
    // The first slot from `at` on whose hash is `hash`, or the empty slot that ends the
    // run; the slot's position.
    std::size_t ProbeFrom(std::size_t at, std::uint32_t hash) const;
    // The variable named, probing from the slot `from` on.
    template <typename Map>
    int FindFrom(std::size_t from, QStringView name, std::uint32_t hash, Map map) const;
    template <typename Map>
    bool NameIs(int variable, QStringView name, Map map) const;
    void FindBatchIgnoringCase(std::span<const QStringView> names, std::span<int> variables) const;
    void Grow();

    std::uint64_t seed_;
    std::vector<Slot> slots_; // a power of two, at most half full
    std::vector<QChar> names_;
    std::vector<std::size_t> nameStarts_; // variable v's key is names_[starts[v], starts[v + 1])
    qsizetype longestName_ = 0;
};

} // namespace tarn::setup
