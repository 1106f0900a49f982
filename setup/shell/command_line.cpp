#include "setup/shell/command_line.h"

#include "platform/paths/paths.h"
#include "setup/engine/ansi_code_page.h"

namespace tarn::setup {

namespace {

bool isSwitchWord(const QString& argument, std::initializer_list<const char*> words)
{
    if (argument.size() < 2 || (argument.at(0) != u'/' && argument.at(0) != u'-'))
        return false;
    const QString word = argument.mid(1);
    for (const char* w : words)
        if (word.compare(QLatin1String(w), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// The first argument that starts with one of the prefixes gives the value.
QString switchValue(const QStringList& arguments, std::initializer_list<const char*> prefixes)
{
    for (const QString& argument : arguments)
        for (const char* prefix : prefixes)
            if (argument.startsWith(QLatin1String(prefix), Qt::CaseInsensitive))
                return argument.mid(static_cast<qsizetype>(qstrlen(prefix)));
    return {};
}

} // namespace

QString SwitchPathToWindows(const QString& value)
{
    if (value.isEmpty())
        return {};
    const bool windowsForm = value.contains(u'\\') || (value.size() >= 2 && value.at(1) == u':' && value.at(0).isLetter());
    if (windowsForm)
        return value;
    const QString converted = tarn::paths::toWindows(value);
    return converted.isEmpty() ? value : converted;
}

StartupOptions ParseCommandLine(const QStringList& arguments)
{
    StartupOptions options;
    for (const QString& argument : arguments) {
        if (isSwitchWord(argument, {"s", "qn"}))
            options.silent = true;
        if (isSwitchWord(argument, {"update", "updatesetup"}))
            options.noStartupForms = true;
    }
    options.gpoPath = SwitchPathToWindows(switchValue(arguments, {"/g="}));
    options.sfxPath = SwitchPathToWindows(switchValue(arguments, {"/m="}));
    options.traceLogFile = SwitchPathToWindows(switchValue(arguments, {"/l=", "-l="}));
    options.sourcesFolder = SwitchPathToWindows(switchValue(arguments, {"/p=", "-p="}));
    for (const QString& argument : arguments) {
        if (argument.startsWith(u'/') || argument.startsWith(u'-'))
            continue;
        const qsizetype equals = argument.indexOf(u'=');
        if (equals < 0)
            continue;
        options.variables << AnsiUpperText(argument.left(equals)) << argument.mid(equals + 1);
    }
    return options;
}

QString CommandLineTail(const QStringList& arguments)
{
    QStringList parts;
    for (const QString& argument : arguments) {
        if (argument.isEmpty() || argument.contains(u' ') || argument.contains(u'\t') || argument.contains(u'"')) {
            QString quoted = argument;
            quoted.replace(QStringLiteral("\""), QStringLiteral("\\\""));
            parts << u'"' + quoted + u'"';
        } else {
            parts << argument;
        }
    }
    return parts.join(u' ');
}

} // namespace tarn::setup
