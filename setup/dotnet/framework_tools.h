// The .NET Framework's own tools: where they lie under the Windows folder and how the
// setup program runs one (hidden, waited for, its exit code unused).
#pragma once

#include <QString>
#include <QStringList>

namespace tarn::setup {

struct EngineContext;

inline const QString kFramework20 = QStringLiteral("v2.0.50727");
inline const QString kFramework11 = QStringLiteral("v1.1.4322");

// The Windows folder + "Microsoft.NET\Framework\" + version + "\" + tool.
QString FrameworkTool(const QString& version, const QString& tool);

// Runs the program (a Windows path) with the arguments, each handed over as one
// argument, no shell between: hidden (no terminal input, output discarded) and waited
// for on a worker while the wizard stays alive. False when it could not be started
// (a missing tool simply fails to start).
bool RunToolHidden(EngineContext& ctx, const QString& program, const QStringList& arguments);

} // namespace tarn::setup
