#include "setup/engine/resume_entry.h"

#include "setup/engine/engine_context.h"
#include "platform/registry/registry.h"

namespace tarn::setup {

ResumeEntry MakeResumeEntry(const EngineContext& ctx)
{
    ResumeEntry entry;
    entry.allUsers = ScriptTextToBool(ctx.ScriptVariables.GetExpandedVariable(QStringLiteral("ALLUSERS")));
    entry.key = kRunKey;
    entry.name = ctx.lists.productCode.mid(1, 8);
    entry.data = ctx.run.SfxPath.isEmpty() ? ctx.run.ExeFile : ctx.run.SfxPath;
    if (!ctx.run.CommandLineTail.isEmpty())
        entry.data += QStringLiteral(" ") + ctx.run.CommandLineTail;
    return entry;
}

void RegisterResumeEntry(const EngineContext& ctx)
{
    const ResumeEntry entry = MakeResumeEntry(ctx);
    tarn::registry::Registry registry;
    const auto root = entry.allUsers ? tarn::registry::Root::LocalMachine : tarn::registry::Root::CurrentUser;
    registry.setValue(root, entry.key, entry.name, tarn::registry::Value::fromString(entry.data));
}

void RemoveResumeEntries(const EngineContext& ctx)
{
    const QString name = ctx.lists.productCode.mid(1, 8);
    if (name.isEmpty())
        return;
    tarn::registry::Registry registry;
    for (auto root : {tarn::registry::Root::CurrentUser, tarn::registry::Root::LocalMachine})
        if (registry.value(root, kRunKey, name))
            registry.deleteValue(root, kRunKey, name);
}

} // namespace tarn::setup
