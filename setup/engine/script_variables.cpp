#include "setup/engine/script_variables.h"

#include "setup/engine/ansi_code_page.h"
#include "setup/engine/comma_text.h"
#include "setup/engine/message_table.h"
#include "setup/engine/script_error.h"

namespace tarn::setup {

namespace {

const QString kCrLf = QStringLiteral("\r\n");

// The text of one expansion pass, written into a buffer that doubles when full. A pass
// of a million references makes a million small appends, which this keeps to a copy
// each.
class ExpansionBuffer {
public:
    explicit ExpansionBuffer(qsizetype capacity) { m_text.resize(std::max<qsizetype>(capacity, 16)); }

    void append(QStringView s)
    {
        if (s.isEmpty())
            return;
        if (m_size + s.size() > m_text.size())
            m_text.resize(std::max(m_text.size() * 2, m_size + s.size()));
        std::copy(s.begin(), s.end(), m_text.data() + m_size);
        m_size += s.size();
    }
    qsizetype size() const { return m_size; }
    QString take()
    {
        m_text.truncate(m_size);
        return std::move(m_text);
    }

private:
    QString m_text;
    qsizetype m_size = 0;
};

} // namespace

int ScriptVariables::indexOfLocked(const QString& upperName) const
{
    return m_index.value(upperName, -1);
}

QString ScriptVariables::undefinedMessage(int line, const QString& name) const
{
    const QString prefix = m_messages ? m_messages->text(line) : MessageTable::englishDefault(line);
    return prefix + name;
}

bool ScriptVariables::VariableExists(const QString& name) const
{
    const QString upper = AnsiUpperText(name);
    std::lock_guard guard(VariablesLock);
    return indexOfLocked(upper) >= 0;
}

std::optional<QString> ScriptVariables::StoredValue(const QString& name) const
{
    const QString upper = name.toUpper();
    std::lock_guard guard(VariablesLock);
    const int i = indexOfLocked(upper);
    if (i < 0)
        return std::nullopt;
    return m_values.at(i);
}

QString ScriptVariables::GetVariableValue(const QString& name) const
{
    const QString upper = AnsiUpperText(name);
    {
        std::lock_guard guard(VariablesLock);
        const int i = indexOfLocked(upper);
        if (i >= 0)
            return m_values.at(i);
    }
    throw ScriptError(undefinedMessage(static_cast<int>(Message::GetUndefinedVariable), name));
}

void ScriptVariables::SetVariableValue(const QString& name, const QString& value, const QString& context)
{
    const QString upper = AnsiUpperText(name);
    {
        std::lock_guard guard(VariablesLock);
        const int i = indexOfLocked(upper);
        if (i >= 0) {
            if (m_silent.load() && m_presetNames.contains(upper) && context != QLatin1String(kContextInjectOverride))
                return;
            m_values[i] = value;
            return;
        }
    }
    throw ScriptError(undefinedMessage(static_cast<int>(Message::SetUndefinedVariable), upper));
}

void ScriptVariables::AssignVariable(const QString& name, const QString& value, const QString& context)
{
    if (name.isEmpty())
        return;
    const QString upper = AnsiUpperText(name);
    {
        std::lock_guard guard(VariablesLock);
        if (indexOfLocked(upper) < 0) {
            m_index.insert(upper, static_cast<int>(m_names.size()));
            m_names.append(upper);
            m_values.append(value);
            return;
        }
    }
    SetVariableValue(upper, value, context);
}

void ScriptVariables::DefineIfMissing(const QString& name, const QString& context)
{
    if (name.isEmpty() || VariableExists(name))
        return;
    AssignVariable(name, QString(), context);
}

void ScriptVariables::ClearVariables()
{
    std::lock_guard guard(VariablesLock);
    m_names.clear();
    m_values.clear();
    m_index.clear();
    m_persistent.clear();
}

ScriptError ExpansionLimitError(const QString& name)
{
    return ScriptError(QStringLiteral("Expanding the variable ") + name + QStringLiteral(" gives a text longer than ")
                       + QString::number(ScriptVariables::kMaxExpandedLength) + QStringLiteral(" characters"));
}

ScriptVariables::Pass ScriptVariables::expandOnePass(const QString& input, Quote quote, const QString& blame) const
{
    // Line breaks first, as a reference can never span one.
    QString text = input;
    if (text.contains(QLatin1String("$NEWLINE$"), Qt::CaseInsensitive))
        text.replace(QLatin1String("$NEWLINE$"), kCrLf, Qt::CaseInsensitive);

    // One scan from left to right: every "$name$" of a defined variable is replaced;
    // a "$" that opens no reference is kept and the scan goes on from the next "$".
    // Names are looked up through one reused buffer, and a name that repeats the one
    // before takes its answer, so a text of many references costs no allocation each.
    ExpansionBuffer out(text.size());
    const qsizetype n = text.size();
    qsizetype i = 0;
    QString key;
    QStringView lastName;
    int lastIndex = -1;
    QStringView lastInserted;
    int lastIndexOfInserted = -1;
    bool several = false;
    std::lock_guard guard(VariablesLock);
    while (i < n) {
        const qsizetype open = text.indexOf(u'$', i);
        if (open < 0)
            break;
        const qsizetype close = text.indexOf(u'$', open + 1);
        if (close < 0)
            break;
        out.append(QStringView(text).mid(i, open - i));
        const QStringView name = QStringView(text).mid(open + 1, close - open - 1);
        int v = -1;
        if (!name.isEmpty()) {
            if (name != lastName) {
                key.resize(name.size());
                for (qsizetype c = 0; c < name.size(); ++c)
                    key[c] = AnsiUpper(name[c]);
                lastName = name;
                lastIndex = indexOfLocked(key);
            }
            v = lastIndex;
        }
        if (v < 0) {
            out.append(QStringView(text).mid(open, close - open));
            i = close;
            continue;
        }
        const QString& value = m_values.at(v);
        if (out.size() + value.size() + (quote == Quote::Quoted ? 2 : 0) > kMaxPassLength)
            throw ExpansionLimitError(blame.isEmpty() ? name.toString() : blame);
        if (quote == Quote::Quoted)
            out.append(u"\"");
        out.append(value);
        if (quote == Quote::Quoted)
            out.append(u"\"");
        several = several || (!lastInserted.isEmpty() && v != lastIndexOfInserted);
        lastInserted = name;
        lastIndexOfInserted = v;
        i = close + 1;
    }
    if (i < n)
        out.append(QStringView(text).mid(i));
    if (!lastInserted.isEmpty() && out.size() > kMaxPassLength)
        throw ExpansionLimitError(blame.isEmpty() ? lastInserted.toString() : blame);
    return Pass{out.take(), lastInserted.toString(), several ? QString() : lastInserted.toString()};
}

QString ScriptVariables::expandRepeatedly(const QString& original, Quote firstPass) const
{
    // When the text names one variable, a limit reached in a later pass is that
    // variable's: its value is what grew too long.
    Pass pass = expandOnePass(original, firstPass, QString());
    const QString blame = pass.onlyInserted;
    QString lastInserted = pass.lastInserted;
    QString previous = original;
    for (int n = 1; n < kMaxExpansionPasses; ++n) {
        if (pass.text == previous || !pass.text.contains(u'$'))
            break;
        previous = std::move(pass.text);
        pass = expandOnePass(previous, Quote::Plain, blame);
        if (!pass.lastInserted.isEmpty())
            lastInserted = pass.lastInserted;
    }
    if (!lastInserted.isEmpty() && pass.text.size() > kMaxExpandedLength)
        throw ExpansionLimitError(blame.isEmpty() ? lastInserted : blame);
    return std::move(pass.text);
}

QString ScriptVariables::ExpandVariables(const QString& text) const
{
    if (!text.contains(u'$'))
        return text;
    return expandRepeatedly(text, Quote::Plain);
}

QString ScriptVariables::ExpandVariablesQuoted(const QString& text) const
{
    return expandRepeatedly(text, Quote::Quoted);
}

QString ScriptVariables::ExpandPath(const QString& text) const
{
    QString expanded = ExpandVariables(text);
    const bool network = expanded.startsWith(QLatin1String("\\\\"));
    expanded.replace(QLatin1String("\\\\"), QLatin1String("\\"));
    if (network)
        expanded.prepend(u'\\');
    return expanded;
}

QString ScriptVariables::GetExpandedVariable(const QString& nameOrReference) const
{
    const QString value = GetVariableOrMissing(nameOrReference);
    return value == kMissingVariable ? QString() : value;
}

QString ScriptVariables::GetVariableOrMissing(const QString& nameOrReference) const
{
    const QString upper = AnsiUpperText(PlainVariableName(nameOrReference));
    QString value;
    {
        std::lock_guard guard(VariablesLock);
        const int i = indexOfLocked(upper);
        if (i < 0)
            return kMissingVariable;
        value = m_values.at(i);
    }
    return ExpandVariables(value);
}

bool ScriptVariables::IsVariableReference(const QString& text, bool lenient) const
{
    const QString name = ExtractVariableName(text);
    if (!name.isEmpty())
        return VariableExists(name);
    return lenient ? true : VariableExists(text);
}

QString ScriptVariables::SaveVariablesToText() const
{
    QStringList pairs;
    std::lock_guard guard(VariablesLock);
    pairs.reserve(m_names.size() * 2);
    for (qsizetype i = 0; i < m_names.size(); ++i) {
        pairs.append(m_names.at(i));
        pairs.append(m_values.at(i));
    }
    return ToCommaText(pairs);
}

void ScriptVariables::LoadVariablesFromText(const QString& text)
{
    const QStringList pairs = FromCommaText(text);
    std::lock_guard guard(VariablesLock);
    m_names.clear();
    m_values.clear();
    m_index.clear();
    for (qsizetype i = 0; i + 1 < pairs.size(); i += 2) {
        const QString upper = AnsiUpperText(pairs.at(i));
        const auto it = m_index.constFind(upper);
        if (it != m_index.cend()) {
            m_values[*it] = pairs.at(i + 1);
            continue;
        }
        m_index.insert(upper, static_cast<int>(m_names.size()));
        m_names.append(upper);
        m_values.append(pairs.at(i + 1));
    }
}

void ScriptVariables::AddPersistentVariable(const QString& name)
{
    std::lock_guard guard(VariablesLock);
    for (const QString& known : std::as_const(m_persistent))
        if (known.compare(name, Qt::CaseInsensitive) == 0)
            return;
    m_persistent.append(name);
}

QStringList ScriptVariables::PersistentVariables() const
{
    std::lock_guard guard(VariablesLock);
    return m_persistent;
}

void ScriptVariables::setCommandLinePresets(const QStringList& alternatingNamesAndValues)
{
    std::lock_guard guard(VariablesLock);
    m_presetNames.clear();
    for (qsizetype i = 0; i < alternatingNamesAndValues.size(); i += 2)
        m_presetNames.insert(AnsiUpperText(alternatingNamesAndValues.at(i)));
}

int ScriptVariables::count() const
{
    std::lock_guard guard(VariablesLock);
    return static_cast<int>(m_names.size());
}

QStringList ScriptVariables::names() const
{
    std::lock_guard guard(VariablesLock);
    return m_names;
}

QString ExtractVariableName(const QString& text)
{
    if (text.size() < 3 || !text.startsWith(u'$') || !text.endsWith(u'$'))
        return {};
    if (text.indexOf(u'$', 1) != text.size() - 1)
        return {};
    return text.mid(1, text.size() - 2);
}

QString PlainVariableName(const QString& text)
{
    const QString name = ExtractVariableName(text);
    return name.isEmpty() ? text : name;
}

QString NewlineTokensToText(const QString& text)
{
    QString out = text;
    return out.replace(QLatin1String("$NEWLINE$"), kCrLf, Qt::CaseInsensitive);
}

QString TextToNewlineTokens(const QString& text)
{
    QString out = text;
    return out.replace(kCrLf, QLatin1String("$NEWLINE$"));
}

QString BoolToScriptText(bool flag)
{
    return flag ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
}

bool ScriptTextToBool(const QString& text)
{
    return text.compare(QLatin1String("TRUE"), Qt::CaseInsensitive) == 0 || text == QLatin1String("-1");
}

QString ExpandCompilerVariables(const QStringList& compilerVariables, const QString& text)
{
    if (!text.contains(u'#'))
        return text;
    QHash<QString, QString> values;
    for (qsizetype i = 0; i + 1 < compilerVariables.size(); i += 2)
        if (!values.contains(AnsiUpperText(compilerVariables.at(i))))
            values.insert(AnsiUpperText(compilerVariables.at(i)), compilerVariables.at(i + 1));

    QString current = text;
    for (int pass = 0; pass < ScriptVariables::kMaxExpansionPasses; ++pass) {
        QString out;
        const qsizetype n = current.size();
        qsizetype i = 0;
        while (i < n) {
            const qsizetype open = current.indexOf(u'#', i);
            const qsizetype close = open < 0 ? -1 : current.indexOf(u'#', open + 1);
            if (close < 0)
                break;
            out.append(QStringView(current).mid(i, open - i));
            const auto it = close > open + 1 ? values.constFind(AnsiUpperText(current.mid(open + 1, close - open - 1))) : values.cend();
            if (it == values.cend()) {
                out.append(QStringView(current).mid(open, close - open));
                i = close;
                continue;
            }
            if (out.size() + it->size() > ScriptVariables::kMaxExpandedLength)
                throw ExpansionLimitError(QLatin1Char('#') + current.mid(open + 1, close - open - 1) + QLatin1Char('#'));
            out.append(*it);
            i = close + 1;
        }
        if (i < n)
            out.append(QStringView(current).mid(i));
        if (out == current || !out.contains(u'#'))
            return out;
        current = std::move(out);
    }
    return current;
}

} // namespace tarn::setup
