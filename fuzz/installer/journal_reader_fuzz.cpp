// Feeds arbitrary bytes to the roll-back journal's reader and to the checks that decide
// whether its entries may be replayed, and decodes every registry value it names.
#include "platform/installer/journal_format.h"
#include "platform/installer/journal_replay.h"

#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // The checks resolve Windows paths against a machine root: a fresh one, never the
    // user's own.
    static QTemporaryDir root;
    qputenv("TARN_ROOT", root.path().toUtf8());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    bool committed = false;
    const QVector<QStringList> entries = tarn::installer::journal::parseJournal(bytes, &committed);
    tarn::installer::WhyJournalCannotReplay(entries);
    tarn::installer::ExportFoldersOf(entries);
    for (const QStringList& entry : entries)
        for (const QString& field : entry)
            tarn::installer::journal::decodeValue(field);
    return 0;
}
