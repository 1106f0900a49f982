/*
 * Validates a parsed script before it runs, in a fixed order: block balance and label placement,
 * duplicate labels, each command's parameter rules from the command table, then wizard-loop
 * bodies. The first failure ends the check. CheckScript starts from an emptied store holding every
 * predefined name. definePersistedNames and the rules' define steps then add names as commands are
 * visited in script order. A rule that needs a defined variable therefore sees predefined names,
 * persisted names from anywhere in the script, and names defined by earlier commands. CheckCall
 * carries the context, command index and label set into each rule.
 */
#include "setup/engine/script_check.h"

#include "platform/text/ansi_code_page.h"

namespace tarn::setup {

namespace {

const QString kCompilation = QStringLiteral("Compilation");

const QString kLabel = QStringLiteral("Label");
const QString kIf = QStringLiteral("If");
const QString kEnd = QStringLiteral("End");
const QString kWizardLoop = QStringLiteral("Wizard Loop");
const QString kComment = QStringLiteral("Comment");
const QString kIgnore = QStringLiteral("Ignore");
const QString kDisplayDialog = QStringLiteral("Display Dialog");
const QString kSetVariable = QStringLiteral("Set Variable");
const QString kPersistMarker = QStringLiteral("$QOPF$QOPF$");

// index is the offending command's index, or kEndImbalance when only the totals of Ends and
// openings disagree.
struct Failure {
    int index;
    QString message;
};

std::optional<Failure> checkBlocks(const EngineContext& ctx)
{
    const ScriptLists& l = ctx.lists;
    int openings = 0;
    int closings = 0;
    // depth only places labels: If and Wizard Loop raise it and End lowers it, so If, Label, End
    // fails at index 1 while If, End, Label passes.
    int depth = 0;
    for (int i = 0; i < l.commandCount(); ++i) {
        if (l.isDisabled(i))
            continue;
        const QString& name = l.ScriptCommands.at(i);
        if (name == kIf || name == kWizardLoop) {
            ++openings;
            ++depth;
        } else if (name == kEnd) {
            ++closings;
            --depth;
        } else if (name == kLabel && depth != 0) {
            return Failure{i, QStringLiteral("LABEL statements cannot be nested inside loops/conditionals")};
        }
    }
    // Only the totals are compared here, not their order.
    if (closings < openings)
        return Failure{kEndImbalance, QStringLiteral("Insufficient END statements")};
    if (closings > openings)
        return Failure{kEndImbalance, QStringLiteral("Too many END statements")};
    return std::nullopt;
}

std::optional<Failure> collectLabels(const EngineContext& ctx, QSet<QString>& labels)
{
    const ScriptLists& l = ctx.lists;
    for (int i = 0; i < l.commandCount(); ++i) {
        // Unlike checkBlocks, this loop also collects disabled Label commands, so they can clash
        // with enabled ones.
        if (l.ScriptCommands.at(i) != kLabel)
            continue;
        const QString name = l.parameter(i, 1);
        // Upper-casing makes "Start" and "START" the same label.
        const QString upper = tarn::text::AnsiUpperText(name);
        if (labels.contains(upper))
            return Failure{i, QStringLiteral("LABEL re-defined: ") + name};
        labels.insert(upper);
    }
    return std::nullopt;
}

// Runs before checkCommands, so a persisted name counts as defined even for commands placed before
// its Set Variable; disabled commands are included.
void definePersistedNames(EngineContext& ctx)
{
    const ScriptLists& l = ctx.lists;
    for (int i = 0; i < l.commandCount(); ++i) {
        if (l.ScriptCommands.at(i) != kSetVariable)
            continue;
        const QString line = l.parameter(i, 1);
        const qsizetype marker = line.indexOf(kPersistMarker);
        // Parameter 1 holds the name, the marker and a flag: "NAME$QOPF$QOPF$TRUE" defines NAME,
        // while any other text after the marker defines nothing.
        if (marker >= 0 && line.mid(marker + kPersistMarker.size()) == QLatin1String("TRUE"))
            ctx.ScriptVariables.DefineIfMissing(line.left(marker), kCompilation);
    }
}

std::optional<QString> applyRule(CheckCall& call, const CheckRule& rule)
{
    // A rule with parameter 0 or below works on an empty value.
    const QString value = rule.parameter > 0 ? call.param(rule.parameter) : QString();
    switch (rule.kind) {
    case CheckRule::Kind::Defines:
        call.define(value);
        return std::nullopt;
    case CheckRule::Kind::DefinesWhenNotEmpty:
        if (!value.isEmpty())
            call.define(value);
        return std::nullopt;
    case CheckRule::Kind::Required:
        // Required fails with the rule's own message rather than a generated one.
        if (value.isEmpty())
            return rule.message;
        return std::nullopt;
    case CheckRule::Kind::DefinedVariable:
        if (!call.ctx.ScriptVariables.IsVariableReference(value, false))
            return QStringLiteral("Variable not defined: ") + value;
        return std::nullopt;
    case CheckRule::Kind::DefinedIfReference: {
        // Fails only when the value names a variable that is missing; a value that yields no
        // variable name passes.
        const QString name = ExtractVariableName(value);
        if (!name.isEmpty() && !call.ctx.ScriptVariables.VariableExists(name))
            return QStringLiteral("Variable not defined: ") + value;
        return std::nullopt;
    }
    case CheckRule::Kind::Custom:
        return rule.custom(call);
    }
    // Reached only for a kind outside the enumeration.
    return std::nullopt;
}

std::optional<Failure> checkCommands(EngineContext& ctx, const QSet<QString>& labels)
{
    const ScriptLists& l = ctx.lists;
    for (int i = 0; i < l.commandCount(); ++i) {
        if (l.isDisabled(i) || l.ScriptCommands.at(i) == kComment)
            continue;
        const CommandSpec* spec = ctx.commands.find(l.ScriptCommands.at(i));
        // Commands the table does not know are not checked at all.
        if (!spec)
            continue;
        CheckCall call(ctx, i, labels);
        // Rules run in table order and stop at the first message, so a name defined by an earlier
        // rule is visible to later rules of the same command.
        for (const CheckRule& rule : spec->checks)
            if (auto message = applyRule(call, rule))
                return Failure{i, *message};
    }
    return std::nullopt;
}

std::optional<Failure> checkWizardLoops(const EngineContext& ctx)
{
    const ScriptLists& l = ctx.lists;
    bool inBody = false;
    for (int i = 0; i < l.commandCount(); ++i) {
        const QString& name = l.ScriptCommands.at(i);
        if (l.isDisabled(i))
            continue;
        if (!inBody) {
            // Outside a body, only a Wizard Loop opens one, and every other command is passed
            // over.
            inBody = name == kWizardLoop;
            continue;
        }
        // The first End closes the body, so a nested block opener is rejected by the test below.
        if (name == kEnd) {
            inBody = false;
            continue;
        }
        if (name != kDisplayDialog && name != kComment && name != kIgnore)
            return Failure{i, QStringLiteral("Statements other than DISPLAY DIALOG not allowed inside WIZARD LOOP")};
    }
    return std::nullopt;
}

} // namespace

// Names are stored upper-case, so later checks match them however the script wrote them.
void CheckCall::define(const QString& name)
{
    // Result variables may be written as "$NAME$"; the name is what later checks ask for.
    ctx.ScriptVariables.DefineIfMissing(tarn::text::AnsiUpperText(PlainVariableName(name)), kCompilation);
}

const QStringList& PredefinedVariableNames()
{
    static const QStringList names{
        "QOPFLOGO", "TIME", "DATE", "NEWINSTANCE", "SELECTED", "WINDOWHANDLE", "EXEDIR", "EXEFILE",
        "UNINSTALLLINK", "ENGINECACHE", "COPYWEBLOCK", "ABORT", "SILENT", "LOGGED", "CMDLINE", "REBOOTNOW",
        "SFXPATH", "SFXFILE", "LASTERROR", "PROGRESSMODE", "PROGRESSTEXT", "PROGRESS", "LICENSE", "USERNAME",
        "USERCOMPANY", "REBOOTCOMPUTER", "RUNAPP", "WIZARD", "VERSION", "TARGETDIR", "STARTMENU", "ADVERTISE",
        "ALLUSERS", "COMPLETE", "MINIMUM", "PERSONALIZED", "MODIFY", "REPAIR", "REMOVE", "DATADIR", "PRODUCTCODE",
        "REVISIONCODE", "ROOTDIR", "MAINTENANCE", "NEWLINE", "NEEDSUPGRADE", "TITLE", "COMPANY", "TEMPDIR",
        "SUPPORTDIR", "MSIFILE", "LANGUAGE"};
    return names;
}

int CheckScript(EngineContext& ctx, QString& message)
{
    // The store is emptied first, so variables left by an earlier check or run cannot hide an
    // undefined name.
    ctx.ScriptVariables.ClearVariables();
    // PROGRESSMODE is the one name defined with the "Initialization" context; every other name
    // gets "Compilation".
    for (const QString& name : PredefinedVariableNames())
        ctx.ScriptVariables.AssignVariable(name, QString(),
                                           name == QLatin1String("PROGRESSMODE") ? QStringLiteral("Initialization") : kCompilation);

    QSet<QString> labels;
    // Each step runs only when every step before it passed, so the reported failure is the first
    // in this order, not necessarily the lowest command index.
    std::optional<Failure> failure = checkBlocks(ctx);
    if (!failure)
        failure = collectLabels(ctx, labels);
    if (!failure) {
        definePersistedNames(ctx);
        failure = checkCommands(ctx, labels);
    }
    if (!failure)
        failure = checkWizardLoops(ctx);
    if (failure) {
        message = failure->message;
        return failure->index;
    }
    message = QStringLiteral("Script compiled successfully");
    // -1 is never a command index, so it marks success.
    return -1;
}

int CompileScript(EngineContext& ctx, QString& message)
{
    // Gives the same result and side effects as CheckScript.
    return CheckScript(ctx, message);
}

} // namespace tarn::setup
