#include "setup/engine/variable_index.h"

#include "platform/text/ansi_code_page.h"

#include <QHashFunctions>

#include <algorithm>
#include <array>

namespace tarn::setup {

namespace {

constexpr std::size_t kFirstIndexSlots = 16;
// How far ahead of the name being resolved the next reads are started: far enough
// that memory answers in time, near enough that what was fetched is still there.
constexpr std::size_t kReadAhead = 8;
// Names looked up together: enough that the reads ahead pay, few enough for the stack.
constexpr std::size_t kLookUpBatch = 128;
// A name of the batch whose slot is still to be read.
constexpr int kUnresolved = -2;

struct KeyAsIs {
    QChar operator()(QChar c) const { return c; }
};
struct KeyIgnoringCase {
    QChar operator()(QChar c) const { return tarn::text::AnsiUpper(c); }
};

void Prefetch(const void* address)
{
    __builtin_prefetch(address);
}

} // namespace

VariableIndex::VariableIndex() : seed_(QHashSeed::globalSeed())
{
    Clear();
}

template <typename Map>
std::uint32_t VariableIndex::HashOf(QStringView text, Map map) const
{
    // A per-character multiply, then a final mix (that of MurmurHash3) so that every
    // character reaches the low bits, which pick the slot. The start is seeded per run
    // as Qt seeds its own hashes: no fixed set of names crowds one run of slots.
    std::uint64_t h = seed_ ^ 0xcbf29ce484222325ULL;
    for (const QChar c : text)
        h = (h ^ map(c).unicode()) * 0x100000001b3ULL;
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdULL;
    h ^= h >> 33;
    h *= 0xc4ceb9fe1a85ec53ULL;
    h ^= h >> 33;
    return static_cast<std::uint32_t>(h);
}

std::size_t VariableIndex::ProbeFrom(std::size_t at, std::uint32_t hash) const
{
    const std::size_t mask = slots_.size() - 1;
    while (slots_[at].variable >= 0 && slots_[at].hash != hash)
        at = (at + 1) & mask;
    return at;
}

template <typename Map>
bool VariableIndex::NameIs(int variable, QStringView name, Map map) const
{
    const std::size_t start = nameStarts_[static_cast<std::size_t>(variable)];
    const std::size_t end = nameStarts_[static_cast<std::size_t>(variable) + 1];
    if (end - start != static_cast<std::size_t>(name.size()))
        return false;
    return std::equal(name.begin(), name.end(), names_.begin() + static_cast<std::ptrdiff_t>(start),
                      [&](QChar a, QChar key) { return map(a) == key; });
}

template <typename Map>
int VariableIndex::FindFrom(std::size_t from, QStringView name, std::uint32_t hash, Map map) const
{
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t at = from;; at = (at + 1) & mask) {
        at = ProbeFrom(at, hash);
        const int variable = slots_[at].variable;
        if (variable < 0 || NameIs(variable, name, map))
            return variable;
    }
}

int VariableIndex::Find(QStringView key) const
{
    // An empty key is a key like any other here: a store read back from text may hold one.
    if (key.size() > longestName_)
        return -1;
    const std::uint32_t hash = HashOf(key, KeyAsIs());
    return FindFrom(hash & (slots_.size() - 1), key, hash, KeyAsIs());
}

int VariableIndex::FindIgnoringCase(QStringView name) const
{
    if (name.isEmpty() || name.size() > longestName_)
        return -1;
    const std::uint32_t hash = HashOf(name, KeyIgnoringCase());
    return FindFrom(hash & (slots_.size() - 1), name, hash, KeyIgnoringCase());
}

void VariableIndex::FindAllIgnoringCase(std::span<const QStringView> names, std::span<int> variables) const
{
    for (std::size_t from = 0; from < names.size(); from += kLookUpBatch) {
        const std::size_t count = std::min(kLookUpBatch, names.size() - from);
        FindBatchIgnoringCase(names.subspan(from, count), variables.subspan(from, count));
    }
}

void VariableIndex::FindBatchIgnoringCase(std::span<const QStringView> names, std::span<int> variables) const
{
    // Three sweeps over the batch, each reading what the one before found: the hashes,
    // then the slots they pick (fetched a few names ahead), then the names those slots
    // point to (their starts and characters fetched ahead the same way).
    const std::size_t count = names.size();
    const std::size_t mask = slots_.size() - 1;
    std::array<std::uint32_t, kLookUpBatch> hashes;
    for (std::size_t i = 0; i < count; ++i) {
        const QStringView name = names[i];
        const bool mayName = !name.isEmpty() && name.size() <= longestName_;
        variables[i] = mayName ? kUnresolved : -1;
        if (mayName)
            hashes[i] = HashOf(name, KeyIgnoringCase());
    }
    std::array<std::size_t, kLookUpBatch> found;
    for (std::size_t i = 0; i < count; ++i) {
        if (i + kReadAhead < count && variables[i + kReadAhead] == kUnresolved)
            Prefetch(&slots_[hashes[i + kReadAhead] & mask]);
        if (variables[i] != kUnresolved)
            continue;
        found[i] = ProbeFrom(hashes[i] & mask, hashes[i]);
        variables[i] = slots_[found[i]].variable;
    }
    for (std::size_t i = 0; i < count; ++i) {
        if (i + 2 * kReadAhead < count && variables[i + 2 * kReadAhead] >= 0)
            Prefetch(&nameStarts_[static_cast<std::size_t>(variables[i + 2 * kReadAhead])]);
        if (i + kReadAhead < count && variables[i + kReadAhead] >= 0)
            Prefetch(names_.data() + nameStarts_[static_cast<std::size_t>(variables[i + kReadAhead])]);
        if (variables[i] < 0 || NameIs(variables[i], names[i], KeyIgnoringCase()))
            continue;
        // Another name with the same hash: go on from the slot after.
        variables[i] = FindFrom((found[i] + 1) & mask, names[i], hashes[i], KeyIgnoringCase());
    }
}

void VariableIndex::Add(QStringView key)
{
    if ((static_cast<std::size_t>(Count()) + 1) * 2 > slots_.size())
        Grow();
    const std::uint32_t hash = HashOf(key, KeyAsIs());
    const std::size_t mask = slots_.size() - 1;
    std::size_t at = hash & mask;
    while (slots_[at].variable >= 0)
        at = (at + 1) & mask;
    slots_[at] = Slot{hash, Count()};
    names_.insert(names_.end(), key.begin(), key.end());
    nameStarts_.push_back(names_.size());
    longestName_ = std::max(longestName_, key.size());
}

void VariableIndex::Grow()
{
    std::vector<Slot> grown(slots_.size() * 2);
    const std::size_t mask = grown.size() - 1;
    for (const Slot& slot : slots_) {
        if (slot.variable < 0)
            continue;
        std::size_t at = slot.hash & mask;
        while (grown[at].variable >= 0)
            at = (at + 1) & mask;
        grown[at] = slot;
    }
    slots_ = std::move(grown);
}

void VariableIndex::Clear()
{
    slots_.assign(kFirstIndexSlots, Slot{});
    names_.clear();
    nameStarts_.assign(1, 0);
    longestName_ = 0;
}

} // namespace tarn::setup
