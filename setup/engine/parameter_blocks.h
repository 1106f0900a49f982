// The parameter lines of an install script: blocks that each begin with their block
// identifier, followed by one line per parameter. The blocks stand in the order of the
// commands that own them, and a block always holds at least one line after its
// identifier. Block starts are found from that structure once, when the lines are read:
// a parameter line that happens to equal some command's identifier (an earlier
// command's, a command without a block, or a later command whose own block follows)
// stays a parameter. Where the structure allows either reading, a line that would
// leave a command between without the block its identifier opens further on is the
// parameter. A parameter past the end of a block reads as empty instead of
// running into the next block.
#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <vector>

namespace tarn::setup {

class ParameterBlocks {
public:
    ParameterBlocks() = default;
    // lists: the parameter-line lists in search order; blockIds: the identifier of each
    // command, in command order (identifiers compare without regard to case).
    ParameterBlocks(QList<QStringList> lists, const QStringList& blockIds);

    const QList<QStringList>& lists() const { return m_lists; }
    bool isEmpty() const { return m_lists.isEmpty(); }

    // k = 0: the identifier line itself; k >= 1: the k-th parameter; empty when the block
    // does not exist or has fewer than k parameters.
    QString parameter(const QString& blockId, int k) const;
    // The same for the block of command `command` (an index into the blockIds given).
    QString commandParameter(int command, int k) const;

private:
    struct Location {
        int list = 0;
        int start = 0; // index of the identifier line
        int end = 0;   // one past the block's last parameter line; 0 for no block
    };

    // The first command whose identifier the line is (case aside); -1 for none.
    int firstCommandOf(const QString& line) const;
    // The first command each line of one list names. Blocks mostly stand in the order
    // of their commands, so the identifier of the command after the one named last is
    // tried first, as it is, before the case-blind look-up. firstCommand: per command,
    // the first command with its identifier (-1 for none).
    std::vector<int> commandsNamed(const QStringList& lines, const QStringList& blockIds,
                                   const std::vector<int>& firstCommand) const;
    void indexList(int list, std::vector<int> command);
    QString lineOf(const Location& block, int k) const;

    QList<QStringList> m_lists;
    QHash<QString, int> m_firstCommandOfId; // upper-cased identifier -> first command with it
    std::vector<bool> m_idLengths;          // the lengths identifiers come in
    std::vector<Location> m_commandBlocks;  // per command: the first block with its identifier
    int m_commandCount = 0;
};

// The classic entry point: the k-th line of the block named blockId.
QString GetCommandParameter(const ParameterBlocks& blocks, const QString& blockId, int k);

} // namespace tarn::setup
