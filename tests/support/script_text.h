// Lines of an install script in the packer's readable form, for tests that build scripts.
#pragma once

#include <QString>
#include <QStringList>

namespace tarn::setup::testing {

// "> name" followed by one "| parameter" line per parameter.
inline QString Cmd(const QString& name, const QStringList& parameters = {})
{
    QString out = QStringLiteral("> ") + name + u'\n';
    for (const QString& p : parameters)
        out += QStringLiteral("| ") + p + u'\n';
    return out;
}

inline QString SetVar(const QString& name, const QString& value)
{
    return Cmd(QStringLiteral("Set Variable"), {name, value});
}

} // namespace tarn::setup::testing
