#include "setup/engine/script_variables.h"

#include "platform/text/ansi_code_page.h"
#include "setup/engine/comma_text.h"
#include "setup/engine/message_table.h"
#include "setup/engine/named_parts.h"
#include "setup/engine/script_error.h"

#include <QHash>

#include <algorithm>
#include <optional>
#include <queue>
#include <vector>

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
    return m_index.Find(upperName);
}

QString ScriptVariables::undefinedMessage(int line, const QString& name) const
{
    const QString prefix = m_messages ? m_messages->text(line) : MessageTable::englishDefault(line);
    return prefix + name;
}

bool ScriptVariables::VariableExists(const QString& name) const
{
    const QString upper = tarn::text::AnsiUpperText(name);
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

quint64 ScriptVariables::newMark()
{
    static std::atomic<quint64> next{1};
    return next.fetch_add(1, std::memory_order_relaxed);
}

int ScriptVariables::placeOfLocked(const QString& name) const
{
    return indexOfLocked(tarn::text::AnsiUpperText(name));
}

QString ScriptVariables::GetVariableValue(const QString& name) const
{
    const QString upper = tarn::text::AnsiUpperText(name);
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
    const QString upper = tarn::text::AnsiUpperText(name);
    {
        std::lock_guard guard(VariablesLock);
        const int i = indexOfLocked(upper);
        if (i >= 0) {
            if (m_silent.load() && m_presetNames.contains(upper) && context != QLatin1String(kContextInjectOverride))
                return;
            m_values[i] = value;
            m_stamps[static_cast<size_t>(i)] = newMark();
            return;
        }
    }
    throw ScriptError(undefinedMessage(static_cast<int>(Message::SetUndefinedVariable), upper));
}

void ScriptVariables::AssignVariable(const QString& name, const QString& value, const QString& context)
{
    if (name.isEmpty())
        return;
    const QString upper = tarn::text::AnsiUpperText(name);
    {
        std::lock_guard guard(VariablesLock);
        if (indexOfLocked(upper) < 0) {
            m_index.Add(upper);
            m_names.append(upper);
            m_values.append(value);
            m_stamps.push_back(newMark());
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
    m_stamps.clear();
    m_layout = newMark();
    m_index.Clear();
    m_persistent.clear();
}

ScriptError ExpansionLimitError(const QString& name)
{
    return ScriptError(QStringLiteral("Expanding the variable ") + name + QStringLiteral(" gives a text longer than ")
                       + QString::number(ScriptVariables::kMaxExpandedLength) + QStringLiteral(" characters"));
}

// Most passes give the same text whatever order their references are replaced in:
// no two references share a "$", no value brings a reference to a variable after its
// own, and no text a replacement joins together names a variable. Such a pass is one
// sweep over the text that copies each value in place, which costs a fraction of the
// ordered pass's bookkeeping per reference. Anything else is left to the ordered pass.
class ScriptVariables::DirectPass {
public:
    DirectPass(const ScriptVariables& store, Quote quote)
        : m_store(store), m_quote(quote), m_joined(static_cast<size_t>(store.m_index.LongestName()))
    {
    }

    // Nothing when the pass needs the ordered one.
    std::optional<Pass> run(const QString& text)
    {
        NamedParts parts(text, m_store.m_index);
        const QString* const values = m_store.m_values.constData();
        const qsizetype quotes = m_quote == Quote::Quoted ? 2 : 0;
        const QStringView quote = m_quote == Quote::Quoted ? QStringView(u"\"") : QStringView();
        // The text grows by what the references bring; the buffer doubles when it must.
        ExpansionBuffer out(text.size() + text.size() / 2);
        qsizetype longest = text.size(); // never passed on the way, whatever the order
        int lastInserted = -1;
        bool several = false;
        bool afterReference = false;
        m_firstSegment = true;
        while (parts.Next()) {
            // Values of a large store lie far apart: each is fetched a few references
            // ahead, its place in the list of values a few more.
            if (const int ahead = parts.VariableAhead(2 * kReadValuesAhead); ahead >= 0)
                __builtin_prefetch(values + ahead);
            if (const int ahead = parts.VariableAhead(kReadValuesAhead); ahead >= 0)
                __builtin_prefetch(values[ahead].constData());
            const QStringView part = parts.Part();
            const int variable = parts.Variable();
            if (variable >= 0) {
                if (afterReference)
                    return std::nullopt;
                afterReference = true;
                const QStringView value = values[variable];
                longest += std::max<qsizetype>(value.size() + quotes - part.size() - 2, 0);
                if (longest > kMaxPassLength)
                    return std::nullopt;
                several = several || (lastInserted >= 0 && lastInserted != variable);
                lastInserted = std::max(lastInserted, variable);
                if (!insert(out, value, variable, quote))
                    return std::nullopt;
                continue;
            }
            afterReference = false;
            out.append(part);
            if (!add(part, Element::Start | Element::End))
                return std::nullopt;
            // A "$" next to a reference goes with it.
            if (parts.IsLast() || parts.VariableAhead(1) >= 0)
                continue;
            out.append(u"$");
            if (!closeSegment(false))
                return std::nullopt;
        }
        if (lastInserted < 0)
            return Pass{text, QString(), QString()};
        if (!closeSegment(true))
            return std::nullopt;
        const QString inserted = m_store.m_names.at(lastInserted);
        return Pass{out.take(), inserted, several ? QString() : inserted};
    }

private:
    static constexpr size_t kReadValuesAhead = 8;

    // A piece of the text between two "$" that survive the pass, as replacements join
    // it: a text a replacement may leave as a part of its own starts at a Start element
    // and ends at an End element.
    struct Element {
        enum : unsigned char { Start = 1, End = 2, Inserted = 4 };
        QStringView text;
        unsigned char kind = 0;
    };
    // Past this many pieces of no length, the ordered pass is the cheaper check.
    static constexpr size_t kMaxJoinedPieces = 32;

    // Adds the next piece of the segment; false when a text that ends with the piece
    // before may name a variable.
    bool add(QStringView text, unsigned char kind)
    {
        if (!m_segment.empty() && !checkEndingAt(m_segment.size() - 1))
            return false;
        // Only the last pieces can still join: the segment keeps a window of them.
        if (m_segment.size() >= 4 * kMaxJoinedPieces) {
            const size_t drop = m_segment.size() - kMaxJoinedPieces - 2;
            m_segment.erase(m_segment.begin(), m_segment.begin() + static_cast<std::ptrdiff_t>(drop));
            m_dropped += drop;
        }
        m_segment.push_back(Element{text, kind});
        return true;
    }

    // The value in place of its reference; false when it brings a reference this pass
    // would still replace.
    bool insert(ExpansionBuffer& out, QStringView value, int variable, QStringView quote)
    {
        // A quote is a piece of its own only where there is one: without, the value's
        // own pieces join its neighbours, an empty value included.
        const auto addQuote = [&] { return quote.isEmpty() || add(quote, Element::Inserted); };
        const qsizetype first = value.indexOf(u'$');
        if (first < 0) {
            out.append(quote);
            out.append(value);
            out.append(quote);
            return addQuote() && add(value, Element::Inserted) && addQuote();
        }
        const qsizetype lastDollar = value.lastIndexOf(u'$');
        out.append(quote);
        out.append(value.left(first));
        if (!addQuote() || !add(value.left(first), Element::Inserted | Element::End) || !closeSegment(false))
            return false;
        for (qsizetype from = first + 1; from <= lastDollar;) {
            const qsizetype dollar = value.indexOf(u'$', from);
            const QStringView piece = value.mid(from - 1, dollar - from + 1);
            out.append(piece);
            if (dollar > from && m_store.m_index.FindIgnoringCase(piece.mid(1)) > variable)
                return false;
            from = dollar + 1;
        }
        out.append(u"$");
        const QStringView tail = value.mid(lastDollar + 1);
        out.append(tail);
        out.append(quote);
        return add(tail, Element::Inserted | Element::Start) && addQuote();
    }

    // Every text a replacement in the segment may leave as a part of its own, in any
    // order of replacement, must name no variable: those ending with the piece at
    // `end` are checked here. The text's first and last parts are never looked up.
    bool checkEndingAt(size_t end)
    {
        if (!(m_segment[end].kind & Element::End))
            return true;
        // The pieces are upper-cased once each, from the end backwards, into the tail
        // of a buffer as long as the longest name.
        const qsizetype room = m_store.m_index.LongestName();
        QChar* const tail = m_joined.data() + room;
        qsizetype length = 0;
        bool joined = false;
        for (size_t start = end + 1; start-- > 0;) {
            const QStringView text = m_segment[start].text;
            length += text.size();
            if (length > room)
                break;
            if (end - start > kMaxJoinedPieces)
                return false;
            std::transform(text.begin(), text.end(), tail - length, tarn::text::AnsiUpper);
            joined = joined || (m_segment[start].kind & Element::Inserted);
            if (!joined || length == 0 || !(m_segment[start].kind & Element::Start) || (m_firstSegment && m_dropped + start == 0))
                continue;
            if (m_store.m_index.Find(QStringView(tail - length, length)) >= 0)
                return false;
        }
        return true;
    }

    bool closeSegment(bool lastSegment)
    {
        const bool checked = lastSegment || m_segment.empty() || checkEndingAt(m_segment.size() - 1);
        m_segment.clear();
        m_dropped = 0;
        m_firstSegment = false;
        return checked;
    }

    const ScriptVariables& m_store;
    const Quote m_quote;
    std::vector<Element> m_segment;
    std::vector<QChar> m_joined;
    size_t m_dropped = 0; // pieces of the segment before the window
    bool m_firstSegment = true;
};

// One pass keeps the order stored scripts rely on: for each variable in store order,
// every "$name$" in the text as it stands is replaced, so a value that brings a "$"
// can join with the text around it into a reference of a later variable, and a
// reference an earlier variable's replacement took apart stays as it is. The pass
// gets there without visiting the variables one by one: the text is held as the
// parts between its "$" signs (chunks of the input and of inserted values, spliced,
// never copied), and only the parts that name a variable wait in a queue ordered by
// store position. A pass therefore costs in proportion to the text, the references
// it holds and the values they bring, whatever the number of variables.
class ScriptVariables::OrderedPass {
public:
    OrderedPass(const ScriptVariables& store, Quote quote, const QString& blame)
        : m_store(store), m_quote(quote), m_blame(blame)
    {
    }

    Pass run(const QString& text)
    {
        split(text);
        while (m_next < m_found.size() || !m_queue.empty()) {
            const auto [variable, popped] = takeFirst();
            int id = popped;
            if (!isPending(id, variable))
                continue;
            // Of two references that share a "$", the left one is replaced and the
            // right one loses its opening sign: start at the left end of such a run.
            while (isPending(m_parts[static_cast<size_t>(id)].prev, variable))
                id = m_parts[static_cast<size_t>(id)].prev;
            if (id != popped)
                m_queue.emplace(variable, popped);
            replace(id, variable);
        }
        if (m_lastInserted < 0)
            return Pass{text, QString(), QString()};
        ExpansionBuffer out(m_length);
        for (int id = m_first; id >= 0; id = m_parts[static_cast<size_t>(id)].next) {
            if (id != m_first)
                out.append(u"$");
            for (int c = m_parts[static_cast<size_t>(id)].head; c >= 0; c = m_chunks[static_cast<size_t>(c)].next)
                out.append(m_chunks[static_cast<size_t>(c)].text);
        }
        const QString last = m_store.m_names.at(m_lastInserted);
        return Pass{out.take(), last, m_several ? QString() : last};
    }

private:
    struct Chunk {
        QStringView text;
        int next = -1;
    };
    struct Part {
        int head = -1;
        int tail = -1;
        qsizetype length = 0;
        int prev = -1;
        int next = -1;
        int variable = -1; // the variable the part names when it lies between two "$"
        bool alive = true;
        bool pending = false; // waits in the queue for its variable's turn
    };
    using Entry = std::pair<int, int>; // store position, part

    bool isPending(int id, int variable) const
    {
        if (id < 0)
            return false;
        const Part& part = m_parts[static_cast<size_t>(id)];
        return part.alive && part.pending && part.variable == variable;
    }

    // Puts part id after `previous` (-1: first).
    void link(int previous, int id)
    {
        m_parts[static_cast<size_t>(id)].prev = previous;
        if (previous >= 0)
            m_parts[static_cast<size_t>(previous)].next = id;
        else
            m_first = id;
    }

    int newPart()
    {
        m_parts.push_back(Part{});
        return static_cast<int>(m_parts.size() - 1);
    }

    void addChunk(int id, QStringView text)
    {
        if (text.isEmpty())
            return;
        m_chunks.push_back(Chunk{text, -1});
        const int c = static_cast<int>(m_chunks.size() - 1);
        Part& part = m_parts[static_cast<size_t>(id)];
        if (part.tail >= 0)
            m_chunks[static_cast<size_t>(part.tail)].next = c;
        else
            part.head = c;
        part.tail = c;
        part.length += text.size();
    }

    // Moves the chunks of `from` to the end of `to`.
    void takeChunks(int to, int from)
    {
        Part& source = m_parts[static_cast<size_t>(from)];
        if (source.head < 0)
            return;
        Part& target = m_parts[static_cast<size_t>(to)];
        if (target.tail >= 0)
            m_chunks[static_cast<size_t>(target.tail)].next = source.head;
        else
            target.head = source.head;
        target.tail = source.tail;
        target.length += source.length;
        source.head = source.tail = -1;
        source.length = 0;
    }

    // The variable a part between two "$" names; -1 for none. Parts longer than every
    // name are never looked at, so a long run of text costs nothing here.
    // The queue's first entry: the references found in the text come sorted, those a
    // replacement brings wait in a heap.
    Entry takeFirst()
    {
        if (m_next < m_found.size() && (m_queue.empty() || m_found[m_next] < m_queue.top()))
            return m_found[m_next++];
        const Entry first = m_queue.top();
        m_queue.pop();
        return first;
    }

    int lookUp(const Part& part)
    {
        if (part.length == 0 || part.length > m_store.m_index.LongestName())
            return -1;
        // A name that repeats the one before takes its answer: a text of many
        // references to a few variables looks each up once.
        const bool single = part.head == part.tail;
        const QStringView name = single ? m_chunks[static_cast<size_t>(part.head)].text : QStringView();
        if (single && m_lastName.data() && name == m_lastName)
            return m_lastVariable;
        m_key.resize(part.length);
        qsizetype k = 0;
        for (int c = part.head; c >= 0; c = m_chunks[static_cast<size_t>(c)].next)
            for (const QChar ch : m_chunks[static_cast<size_t>(c)].text)
                m_key[k++] = tarn::text::AnsiUpper(ch);
        const int variable = m_store.indexOfLocked(m_key);
        if (single) {
            m_lastName = name;
            m_lastVariable = variable;
        }
        return variable;
    }

    // Looks up a part that lies between two "$" and queues it when its variable's
    // turn is still to come in this pass.
    void classify(int id, int after)
    {
        Part& part = m_parts[static_cast<size_t>(id)];
        if (part.prev < 0 || part.next < 0)
            return;
        part.variable = lookUp(part);
        if (part.variable > after) {
            part.pending = true;
            m_queue.emplace(part.variable, id);
        }
    }

    void split(const QString& text)
    {
        m_length = text.size();
        const qsizetype dollars = text.count(u'$');
        m_parts.reserve(static_cast<size_t>(dollars) * 2 + 1);
        m_chunks.reserve(static_cast<size_t>(dollars) * 2 + 1);
        int previous = -1;
        qsizetype from = 0;
        for (;;) {
            const qsizetype dollar = text.indexOf(u'$', from);
            const int id = newPart();
            addChunk(id, QStringView(text).mid(from, (dollar < 0 ? text.size() : dollar) - from));
            link(previous, id);
            previous = id;
            if (dollar < 0)
                break;
            from = dollar + 1;
        }
        // Sorted at once, which costs far less than a heap of them all.
        std::vector<Entry>& entries = m_found;
        for (int id = 0; id < static_cast<int>(m_parts.size()); ++id) {
            Part& part = m_parts[static_cast<size_t>(id)];
            if (part.prev < 0 || part.next < 0)
                continue;
            part.variable = lookUp(part);
            part.pending = part.variable >= 0;
            if (part.pending)
                entries.emplace_back(part.variable, id);
        }
        std::sort(entries.begin(), entries.end());
    }

    // Replaces the reference the part holds, with the "$" on both sides, by the value:
    // the parts left and right of it join the value's first and last pieces.
    void replace(int id, int variable)
    {
        Part& reference = m_parts[static_cast<size_t>(id)];
        reference.alive = false;
        reference.pending = false;
        const int left = reference.prev;
        const int right = reference.next;
        const int after = m_parts[static_cast<size_t>(right)].next;
        const QString& value = m_store.m_values.at(variable);
        const qsizetype added = value.size() + (m_quote == Quote::Quoted ? 2 : 0);
        m_length += added - reference.length - 2;
        if (m_length > kMaxPassLength)
            throw ExpansionLimitError(m_blame.isEmpty() ? m_store.m_names.at(variable) : m_blame);
        m_several = m_several || (m_lastInserted >= 0 && m_lastInserted != variable);
        m_lastInserted = variable;

        // The pieces of the value between its own "$" signs become parts of their own,
        // numbered one after the other.
        const int firstPiece = newPart();
        int current = firstPiece;
        takeChunks(current, left);
        if (m_quote == Quote::Quoted)
            addChunk(current, u"\"");
        qsizetype from = 0;
        for (;;) {
            const qsizetype dollar = value.indexOf(u'$', from);
            addChunk(current, QStringView(value).mid(from, (dollar < 0 ? value.size() : dollar) - from));
            if (dollar < 0)
                break;
            current = newPart();
            from = dollar + 1;
        }
        if (m_quote == Quote::Quoted)
            addChunk(current, u"\"");
        takeChunks(current, right);

        const int before = m_parts[static_cast<size_t>(left)].prev;
        m_parts[static_cast<size_t>(left)].alive = false;
        m_parts[static_cast<size_t>(right)].alive = false;
        int previous = before;
        for (int piece = firstPiece; piece <= current; ++piece) {
            link(previous, piece);
            previous = piece;
        }
        m_parts[static_cast<size_t>(previous)].next = after;
        if (after >= 0)
            m_parts[static_cast<size_t>(after)].prev = previous;
        // What the value brought is never read again for this variable, only for the
        // ones after it in the store.
        for (int piece = firstPiece; piece <= current; ++piece)
            classify(piece, variable);
    }

    const ScriptVariables& m_store;
    const Quote m_quote;
    const QString& m_blame;
    std::vector<Chunk> m_chunks;
    std::vector<Part> m_parts;
    std::vector<Entry> m_found;
    size_t m_next = 0;
    std::priority_queue<Entry, std::vector<Entry>, std::greater<Entry>> m_queue;
    QStringView m_lastName;
    int m_lastVariable = -1;
    QString m_key;
    int m_first = -1;
    qsizetype m_length = 0;
    int m_lastInserted = -1;
    bool m_several = false;
};

ScriptVariables::Pass ScriptVariables::expandOnePass(const QString& input, Quote quote, const QString& blame) const
{
    // Line breaks first, as a reference can never span one.
    QString text = input;
    if (text.contains(QLatin1String("$NEWLINE$"), Qt::CaseInsensitive))
        text.replace(QLatin1String("$NEWLINE$"), kCrLf, Qt::CaseInsensitive);
    std::lock_guard guard(VariablesLock);
    std::optional<Pass> direct = DirectPass(*this, quote).run(text);
    Pass pass = direct ? std::move(*direct) : OrderedPass(*this, quote, blame).run(text);
    if (!pass.lastInserted.isEmpty() && pass.text.size() > kMaxPassLength)
        throw ExpansionLimitError(blame.isEmpty() ? pass.lastInserted : blame);
    return pass;
}

QString ScriptVariables::expandRepeatedly(const QString& original, Quote firstPass) const
{
    // When the text names one variable, a limit reached in a later pass is that
    // variable's: its value is what grew too long.
    Pass pass = expandOnePass(original, firstPass, QString());
    const QString blame = pass.onlyInserted;
    QString lastInserted = pass.lastInserted;
    QString previous = original;
    const auto settled = [&pass, &previous] { return pass.text == previous || !pass.text.contains(u'$'); };
    for (int n = 1; n < kMaxExpansionPasses && !settled(); ++n) {
        previous = std::move(pass.text);
        pass = expandOnePass(previous, Quote::Plain, blame);
        if (!pass.lastInserted.isEmpty())
            lastInserted = pass.lastInserted;
    }
    if (!settled() && m_traceSink) {
        // The script's own text, not the values: those may hold what the log must not.
        constexpr qsizetype kShownLength = 200;
        m_traceSink(QStringLiteral("Expansion of \"%1%2\" stopped after %3 passes while its text still changed")
                        .arg(original.left(kShownLength), original.size() > kShownLength ? QStringLiteral("...") : QString())
                        .arg(kMaxExpansionPasses));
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
    const QString upper = tarn::text::AnsiUpperText(PlainVariableName(nameOrReference));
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
    m_stamps.clear();
    m_layout = newMark();
    m_index.Clear();
    for (qsizetype i = 0; i + 1 < pairs.size(); i += 2) {
        const QString upper = tarn::text::AnsiUpperText(pairs.at(i));
        const int known = indexOfLocked(upper);
        if (known >= 0) {
            m_values[known] = pairs.at(i + 1);
            m_stamps[static_cast<size_t>(known)] = newMark();
            continue;
        }
        m_index.Add(upper);
        m_names.append(upper);
        m_values.append(pairs.at(i + 1));
        m_stamps.push_back(newMark());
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
        m_presetNames.insert(tarn::text::AnsiUpperText(alternatingNamesAndValues.at(i)));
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
        if (!values.contains(tarn::text::AnsiUpperText(compilerVariables.at(i))))
            values.insert(tarn::text::AnsiUpperText(compilerVariables.at(i)), compilerVariables.at(i + 1));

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
            const auto it = close > open + 1 ? values.constFind(tarn::text::AnsiUpperText(current.mid(open + 1, close - open - 1))) : values.cend();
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
