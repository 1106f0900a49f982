// The parameter lines of an install script: blocks that each begin with their block
// identifier, followed by one line per parameter. Look-ups go through an index of the
// block starts, so a parameter line that happens to equal an identifier elsewhere is
// never taken for a block, and a parameter past the end of a block reads as empty
// instead of running into the next block.
#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

namespace tarn::setup {

class ParameterBlocks {
public:
    ParameterBlocks() = default;
    // lists: the parameter-line lists in search order; blockIds: every identifier that
    // the script's commands name (a line equal to one of them, ignoring case, starts a
    // block).
    ParameterBlocks(QList<QStringList> lists, const QStringList& blockIds);

    const QList<QStringList>& lists() const { return m_lists; }
    bool isEmpty() const { return m_lists.isEmpty(); }

    // k = 0: the identifier line itself; k >= 1: the k-th parameter; empty when the block
    // does not exist or has fewer than k parameters.
    QString parameter(const QString& blockId, int k) const;
    // The number of parameter lines in the block (0 when absent).
    int parameterCount(const QString& blockId) const;

private:
    struct Location {
        int list = 0;
        int start = 0; // index of the identifier line
        int end = 0;   // one past the block's last parameter line
    };
    QList<QStringList> m_lists;
    QHash<QString, Location> m_blocks; // upper-cased identifier -> first block with it
};

// The classic entry point: the k-th line of the block named blockId.
QString GetCommandParameter(const ParameterBlocks& blocks, const QString& blockId, int k);

} // namespace tarn::setup
