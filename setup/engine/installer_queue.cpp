/*
 * Appends installer property pairs to the flat queue and to the command records, and gives an
 * installer-backed command its active flag and numbered value properties under its media id.
 */
#include "setup/engine/installer_queue.h"

#include "setup/engine/command_call.h"
#include "setup/engine/script_variables.h"

namespace tarn::setup {

void QueueInstallerProperty(EngineContext& ctx, const QString& name, const QString& value)
{
    ctx.installerPropertyQueue << name << value;
    ctx.commandRecords << name << TextToNewlineTokens(value);
}

QString QueueCommandProperties(CommandCall& call, const QStringList& values)
{
    const QString id = GetCommandMediaId(call.ctx.lists, call.index(), call.ctx.allowMissingMediaId);
    QueueInstallerProperty(call.ctx, QStringLiteral("A") + id, QStringLiteral("TRUE"));
    // Numbering starts at 1: id "7" with two values queues P7_1 and P7_2.
    for (qsizetype n = 0; n < values.size(); ++n)
        QueueInstallerProperty(call.ctx, QStringLiteral("P%1_%2").arg(id).arg(n + 1), values.at(n));
    return id;
}

} // namespace tarn::setup
