#include "setup/engine/parameter_blocks.h"

#include "platform/text/ansi_code_page.h"

#include <vector>

namespace tarn::setup {

namespace {

// What the structure says about each line of one parameter-line list.
struct LineFacts {
    std::vector<int> command;  // the first command whose identifier the line is; -1 for none
    std::vector<bool> copy;    // the same identifier comes again before any later command's
};

// command: for each line, the first command whose identifier it is (-1 for none).
LineFacts factsOf(std::vector<int> command, int commands)
{
    const int n = static_cast<int>(command.size());
    LineFacts facts{std::move(command), std::vector<bool>(static_cast<size_t>(n), false)};

    // Right to left: the next line with the same identifier, and the next line naming a
    // later command (a stack of ever later commands). When the identifier comes again
    // first, the block that owns it is further on, and this line is a parameter that
    // happens to hold it.
    std::vector<int> nextSame(static_cast<size_t>(commands), -1);
    std::vector<int> laterCommands;
    for (int q = n - 1; q >= 0; --q) {
        const int c = facts.command[q];
        if (c < 0)
            continue;
        while (!laterCommands.empty() && facts.command[laterCommands.back()] <= c)
            laterCommands.pop_back();
        const int nextLater = laterCommands.empty() ? n : laterCommands.back();
        const int same = nextSame[static_cast<size_t>(c)];
        facts.copy[q] = same >= 0 && same < nextLater;
        nextSame[static_cast<size_t>(c)] = q;
        laterCommands.push_back(q);
    }
    return facts;
}

// The last line naming each command that may start its block, with range maxima over
// the commands, so a question about every command between two is answered at once.
class LastStarts {
public:
    LastStarts(const LineFacts& facts, int commands)
    {
        const int n = static_cast<int>(facts.command.size());
        std::vector<int> last(static_cast<size_t>(std::max(commands, 1)), -1);
        for (int q = 0; q + 1 < n; ++q)
            if (facts.command[q] >= 0 && !facts.copy[q])
                last[static_cast<size_t>(facts.command[q])] = q;
        m_levels.push_back(std::move(last));
    }

    // The last such line of any command after `from` and before `to`; -1 for none.
    int latestBetween(int from, int to)
    {
        const int first = from + 1;
        const int count = to - first;
        if (count <= 0)
            return -1;
        size_t level = 0;
        while ((size_t{2} << level) <= static_cast<size_t>(count))
            ++level;
        const std::vector<int>& row = levelOf(level);
        return std::max(row[static_cast<size_t>(first)], row[static_cast<size_t>(to - (1 << level))]);
    }

private:
    // Level k holds the maxima over 2^k commands. A script's commands mostly own
    // blocks of their own, so the questions span few commands: the wider levels are
    // made when first asked for.
    const std::vector<int>& levelOf(size_t level)
    {
        while (m_levels.size() <= level) {
            const size_t width = size_t{1} << m_levels.size();
            const std::vector<int>& below = m_levels.back();
            std::vector<int> next(m_levels[0].size() - width + 1);
            for (size_t i = 0; i < next.size(); ++i)
                next[i] = std::max(below[i], below[i + width / 2]);
            m_levels.push_back(std::move(next));
        }
        return m_levels[level];
    }

    std::vector<std::vector<int>> m_levels;
};

} // namespace

ParameterBlocks::ParameterBlocks(QList<QStringList> lists, const QStringList& blockIds)
    : m_lists(std::move(lists))
    , m_commandCount(static_cast<int>(blockIds.size()))
{
    // Two commands that share an identifier share its block, which stands where the
    // first of them would put it. Each command's block is found here once: it cannot
    // change during a run, and commands read their parameters often.
    std::vector<int> firstCommand(static_cast<size_t>(m_commandCount), -1);
    m_firstCommandOfId.reserve(blockIds.size());
    for (int i = 0; i < m_commandCount; ++i) {
        const QString& id = blockIds.at(i);
        if (id.isEmpty())
            continue;
        const QString upper = tarn::text::AnsiUpperText(id);
        const auto known = m_firstCommandOfId.constFind(upper);
        if (known != m_firstCommandOfId.cend()) {
            firstCommand[static_cast<size_t>(i)] = *known;
            continue;
        }
        m_firstCommandOfId.insert(upper, i);
        firstCommand[static_cast<size_t>(i)] = i;
        const auto length = static_cast<size_t>(id.size());
        if (length >= m_idLengths.size())
            m_idLengths.resize(length + 1, false);
        m_idLengths[length] = true;
    }

    m_commandBlocks.assign(static_cast<size_t>(m_commandCount), Location{});
    for (int l = 0; l < m_lists.size(); ++l)
        indexList(l, commandsNamed(m_lists.at(l), blockIds, firstCommand));
    for (int i = 0; i < m_commandCount; ++i) {
        const int first = firstCommand[static_cast<size_t>(i)];
        if (first >= 0 && first != i)
            m_commandBlocks[static_cast<size_t>(i)] = m_commandBlocks[static_cast<size_t>(first)];
    }
}

int ParameterBlocks::firstCommandOf(const QString& line) const
{
    // Most parameter lines have a length no identifier has.
    const auto length = static_cast<size_t>(line.size());
    if (length >= m_idLengths.size() || !m_idLengths[length])
        return -1;
    return m_firstCommandOfId.value(tarn::text::AnsiUpperText(line), -1);
}

std::vector<int> ParameterBlocks::commandsNamed(const QStringList& lines, const QStringList& blockIds,
                                                const std::vector<int>& firstCommand) const
{
    // nextNamed[i]: the first command from i on that has an identifier.
    std::vector<int> nextNamed(static_cast<size_t>(m_commandCount) + 1, m_commandCount);
    for (int i = m_commandCount - 1; i >= 0; --i)
        nextNamed[static_cast<size_t>(i)] = blockIds.at(i).isEmpty() ? nextNamed[static_cast<size_t>(i) + 1] : i;
    std::vector<int> command(static_cast<size_t>(lines.size()));
    int expected = nextNamed[0];
    for (qsizetype q = 0; q < lines.size(); ++q) {
        const QString& line = lines.at(q);
        // The same text as the expected command's identifier names the same first command.
        int owner = -1;
        int named = -1;
        if (expected < m_commandCount && line == blockIds.at(expected)) {
            owner = expected;
            named = firstCommand[static_cast<size_t>(expected)];
        } else {
            named = firstCommandOf(line);
            owner = named;
        }
        command[static_cast<size_t>(q)] = named;
        if (owner >= 0)
            expected = nextNamed[static_cast<size_t>(owner) + 1];
    }
    return command;
}

void ParameterBlocks::indexList(int list, std::vector<int> command)
{
    const int n = static_cast<int>(command.size());
    const LineFacts facts = factsOf(std::move(command), m_commandCount);
    LastStarts lastStarts(facts, m_commandCount);

    // Line q may start a block after a block of command `after` when it names a later
    // command, is no copy and has a line after it, and no command between the two has
    // its identifier further on: that command's block comes first, and line q is a
    // parameter that holds a later command's identifier (a command without a block,
    // such as an End).
    auto mayStart = [&](int q, int after) {
        return facts.command[q] > after && !facts.copy[q] && q + 1 < n
            && lastStarts.latestBetween(after, facts.command[q]) <= q;
    };

    // The first identifier line opens the first block.
    int q = 0;
    while (q < n && facts.command[q] < 0)
        ++q;
    if (q == n)
        return;
    int current = facts.command[q];
    Location open{list, q, q};
    // A run of lines that may each start a block after the one before: only its last
    // line surely does (the line after it cannot), so starts alternate back from it,
    // and the line before a start is a parameter, since a block is never empty.
    int runStart = -1;
    int runEnd = -1;
    auto close = [&](int end) {
        open.end = end;
        // An earlier list's block with the same identifier comes first.
        Location& block = m_commandBlocks[static_cast<size_t>(facts.command[open.start])];
        if (block.end == 0)
            block = open;
    };
    for (++q; q < n; ++q) {
        if (!mayStart(q, current))
            continue;
        if (!(q > runStart && q <= runEnd)) {
            runStart = q;
            runEnd = q;
            while (runEnd + 1 < n && mayStart(runEnd + 1, facts.command[runEnd]))
                ++runEnd;
        }
        if ((runEnd - q) % 2 != 0)
            continue;
        close(q);
        current = facts.command[q];
        open = Location{list, q, q};
    }
    close(n);
}

QString ParameterBlocks::parameter(const QString& blockId, int k) const
{
    return commandParameter(firstCommandOf(blockId), k);
}

QString ParameterBlocks::commandParameter(int command, int k) const
{
    if (command < 0 || command >= m_commandCount)
        return {};
    return lineOf(m_commandBlocks[static_cast<size_t>(command)], k);
}

QString ParameterBlocks::lineOf(const Location& block, int k) const
{
    if (k < 0)
        return {};
    const int line = block.start + k;
    if (line >= block.end)
        return {};
    return m_lists.at(block.list).at(line);
}

QString GetCommandParameter(const ParameterBlocks& blocks, const QString& blockId, int k)
{
    return blocks.parameter(blockId, k);
}

} // namespace tarn::setup
