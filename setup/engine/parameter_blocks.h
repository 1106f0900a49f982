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

private:
    void indexList(int list, const QHash<QString, int>& commandOfId);

    struct Location {
        int list = 0;
        int start = 0; // index of the identifier line
        int end = 0;   // one past the block's last parameter line
    };
    QList<QStringList> m_lists;
    QHash<QString, Location> m_blocks; // upper-cased identifier -> first block with it
    int m_commandCount = 0;
};

// The classic entry point: the k-th line of the block named blockId.
QString GetCommandParameter(const ParameterBlocks& blocks, const QString& blockId, int k);

} // namespace tarn::setup
