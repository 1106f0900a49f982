// The text form of the component stream, as the form designer saves it:
//   object Name: TClass            (or "inherited", "inline"; "[n]" child position)
//     Property = value             integers, floats, 'strings'#13'joined' + 'across lines',
//     Font.Name = 'Tahoma'         identifiers, True/False/nil, [set, items], (list),
//     Items.Strings = ( 'a' 'b' )  {hex data}, < item ... end > collections
//     object Child: TClass ... end
//   end
#include "setup/forms/form_reader.h"

#include "setup/forms/design_text.h"

#include <stdexcept>

namespace tarn::setup::forms {

namespace {

struct TextDamaged : std::runtime_error {
    TextDamaged(const QString& what, int line)
        : std::runtime_error((what + QStringLiteral(" (line ") + QString::number(line) + u')').toStdString())
    {
    }
};

// One lexical unit; only the fields matching its type are filled, and End marks the end of the
// text.
struct Token {
    enum class Type { End, Identifier, Integer, Float, String, Symbol, Binary };
    Type type = Type::End;
    QString text;      // identifier, string, symbol
    qint64 integer = 0;
    double number = 0;
    QByteArray binary;
    int line = 1;
};

bool isIdentifierStart(QChar c)
{
    return c.isLetter() || c == u'_';
}

bool isIdentifierPart(QChar c)
{
    // Dots are allowed inside names, so a dotted property such as Font.Name is one identifier
    // token.
    return c.isLetterOrNumber() || c == u'_' || c == u'.';
}

// Turns the decoded text into tokens on demand and tracks the current line by counting line feeds.
class Lexer {
public:
    explicit Lexer(QString text) : m_text(std::move(text)) {}

    Token next()
    {
        skipBlanks();
        Token t;
        t.line = m_line;
        // At the end of the text an End token is returned, and again on every later call.
        if (m_pos >= m_text.size())
            return t;
        const QChar c = m_text.at(m_pos);
        if (isIdentifierStart(c)) {
            const qsizetype start = m_pos;
            while (m_pos < m_text.size() && isIdentifierPart(m_text.at(m_pos)))
                ++m_pos;
            t.type = Token::Type::Identifier;
            t.text = m_text.mid(start, m_pos - start);
            return t;
        }
        if (c == u'\'' || c == u'#')
            return stringToken(t);
        // A sign or dollar starts a number, so a '+' here is only a sign; the '+' that joins
        // strings is consumed inside stringToken.
        if (c.isDigit() || c == u'-' || c == u'+' || c == u'$')
            return numberToken(t);
        if (c == u'{')
            return binaryToken(t);
        // Each of these punctuation characters is a one-character Symbol token; any other
        // character, such as ';', is refused below.
        if (QStringLiteral("=:()[]<>,").contains(c)) {
            ++m_pos;
            t.type = Token::Type::Symbol;
            t.text = c;
            return t;
        }
        throw TextDamaged(QStringLiteral("unexpected character '") + c + u'\'', m_line);
    }

private:
    QString m_text;
    qsizetype m_pos = 0;
    int m_line = 1;

    void skipBlanks()
    {
        // Only line feeds advance the count, so CR LF and LF endings number lines alike.
        while (m_pos < m_text.size() && m_text.at(m_pos).isSpace()) {
            if (m_text.at(m_pos) == u'\n')
                ++m_line;
            ++m_pos;
        }
    }

    // One string: quoted pieces and #codes side by side; "+" continues it on the
    // next line.
    Token stringToken(Token t)
    {
        t.type = Token::Type::String;
        for (;;) {
            if (m_pos < m_text.size() && m_text.at(m_pos) == u'\'') {
                ++m_pos;
                for (;;) {
                    // A quoted piece must close on its own line; the error names the line where
                    // the string began.
                    if (m_pos >= m_text.size() || m_text.at(m_pos) == u'\n')
                        throw TextDamaged(QStringLiteral("a string is not closed"), t.line);
                    const QChar ch = m_text.at(m_pos++);
                    if (ch == u'\'') {
                        // Two quotes in a row stand for one quote inside the piece: 'it''s' reads
                        // as it's.
                        if (m_pos < m_text.size() && m_text.at(m_pos) == u'\'') {
                            t.text += u'\'';
                            ++m_pos;
                            continue;
                        }
                        break;
                    }
                    t.text += ch;
                }
            } else if (m_pos < m_text.size() && m_text.at(m_pos) == u'#') {
                // A character code such as #13 or #$0D adds one UTF-16 unit; all letters and
                // digits after it are taken as its digits.
                ++m_pos;
                const qsizetype start = m_pos;
                int base = 10;
                if (m_pos < m_text.size() && m_text.at(m_pos) == u'$') {
                    base = 16;
                    ++m_pos;
                }
                const qsizetype digits = m_pos;
                while (m_pos < m_text.size() && m_text.at(m_pos).isLetterOrNumber())
                    ++m_pos;
                bool ok = false;
                const uint code = m_text.mid(digits, m_pos - digits).toUInt(&ok, base);
                // Codes above 0xFFFF do not fit one UTF-16 unit and are refused, as are malformed
                // digits such as #$ or #1x.
                if (!ok || code > 0xFFFF)
                    throw TextDamaged(QStringLiteral("a character code is not valid: #") + m_text.mid(start, m_pos - start),
                                      m_line);
                t.text += QChar(char16_t(code));
            } else {
                // A "+" after the string continues it.
                const qsizetype save = m_pos;
                const int saveLine = m_line;
                skipBlanks();
                if (m_pos < m_text.size() && m_text.at(m_pos) == u'+') {
                    ++m_pos;
                    skipBlanks();
                    if (m_pos < m_text.size() && (m_text.at(m_pos) == u'\'' || m_text.at(m_pos) == u'#'))
                        continue;
                    // A '+' must be followed by a quoted piece or a #code; 'a' + 5 is refused.
                    throw TextDamaged(QStringLiteral("a string continues with no string"), m_line);
                }
                m_pos = save;
                m_line = saveLine;
                return t;
            }
        }
    }

    Token numberToken(Token t)
    {
        const qsizetype start = m_pos;
        // A leading sign belongs to the token; this method is entered only on a digit, a sign or a
        // dollar.
        if (m_text.at(m_pos) == u'-' || m_text.at(m_pos) == u'+')
            ++m_pos;
        // A dollar marks hexadecimal: $1F gives 31 and -$10 gives -16. Hex digits beyond the
        // signed 64-bit range fail the conversion and are refused.
        if (m_pos < m_text.size() && m_text.at(m_pos) == u'$') {
            ++m_pos;
            const qsizetype digits = m_pos;
            while (m_pos < m_text.size() && m_text.at(m_pos).isLetterOrNumber())
                ++m_pos;
            bool ok = false;
            const qint64 value = m_text.mid(digits, m_pos - digits).toLongLong(&ok, 16);
            if (!ok)
                throw TextDamaged(QStringLiteral("a number is not valid"), m_line);
            t.type = Token::Type::Integer;
            t.integer = m_text.at(start) == u'-' ? -value : value;
            return t;
        }
        bool isFloat = false;
        while (m_pos < m_text.size()) {
            const QChar ch = m_text.at(m_pos);
            if (ch.isDigit()) {
                ++m_pos;
            } else if (ch == u'.' || ch == u'e' || ch == u'E') {
                isFloat = true;
                ++m_pos;
                if ((ch == u'e' || ch == u'E') && m_pos < m_text.size()
                    && (m_text.at(m_pos) == u'-' || m_text.at(m_pos) == u'+'))
                    ++m_pos;
            } else {
                break;
            }
        }
        const QString number = m_text.mid(start, m_pos - start);
        // Single, currency and date values carry a letter after their digits.
        if (m_pos < m_text.size() && QStringLiteral("scdSCD").contains(m_text.at(m_pos))) {
            isFloat = true;
            ++m_pos;
        }
        bool ok = false;
        if (isFloat) {
            t.type = Token::Type::Float;
            t.number = number.toDouble(&ok);
        } else {
            t.type = Token::Type::Integer;
            t.integer = number.toLongLong(&ok);
        }
        // A lone sign, a malformed float such as 1.2.3, or a decimal integer outside the 64-bit
        // range fails here.
        if (!ok)
            throw TextDamaged(QStringLiteral("a number is not valid: ") + number, m_line);
        return t;
    }

    Token binaryToken(Token t)
    {
        ++m_pos;
        QByteArray hex;
        // Reads up to the closing brace and skips white space and line breaks between hex digits,
        // so the data may span many lines.
        for (;;) {
            if (m_pos >= m_text.size())
                throw TextDamaged(QStringLiteral("binary data is not closed"), t.line);
            const QChar ch = m_text.at(m_pos++);
            if (ch == u'}')
                break;
            if (ch == u'\n')
                ++m_line;
            if (ch.isSpace())
                continue;
            if (!isxdigit(ch.toLatin1()) || ch.unicode() > 0x7F)
                throw TextDamaged(QStringLiteral("binary data holds a character that is no hexadecimal digit"), m_line);
            hex += ch.toLatin1();
        }
        // Each byte takes two digits: {0A1} is refused, while {0A 1B} gives two bytes.
        if (hex.size() % 2 != 0)
            throw TextDamaged(QStringLiteral("binary data has an odd number of digits"), m_line);
        t.type = Token::Type::Binary;
        t.binary = QByteArray::fromHex(hex);
        return t;
    }
};

// A recursive-descent parser with one token of look-ahead in m_token. The constructor reads the
// first token, and each accepted token is followed by advance().
class TextParser {
public:
    explicit TextParser(const QString& text) : m_lexer(text) { advance(); }

    FormObject parseRoot()
    {
        FormObject root = parseObject(0);
        // The whole text must be one root object; anything after its final end is refused.
        if (m_token.type != Token::Type::End)
            throw TextDamaged(QStringLiteral("text follows the end of the form"), m_token.line);
        return root;
    }

private:
    Lexer m_lexer;
    Token m_token;

    void advance() { m_token = m_lexer.next(); }
    // Symbols compare exactly, while words ignore case, so END and End both close an object.
    bool isSymbol(const char* s) const { return m_token.type == Token::Type::Symbol && m_token.text == QLatin1String(s); }
    bool isWord(const char* s) const
    {
        return m_token.type == Token::Type::Identifier && m_token.text.compare(QLatin1String(s), Qt::CaseInsensitive) == 0;
    }
    void expectSymbol(const char* s)
    {
        if (!isSymbol(s))
            throw TextDamaged(QStringLiteral("'") + QLatin1String(s) + QStringLiteral("' expected"), m_token.line);
        advance();
    }
    QString identifier(const char* what)
    {
        if (m_token.type != Token::Type::Identifier)
            throw TextDamaged(QLatin1String(what) + QStringLiteral(" expected"), m_token.line);
        QString s = m_token.text;
        advance();
        return s;
    }
    bool atObjectStart() const { return isWord("object") || isWord("inherited") || isWord("inline"); }

    // Reads the header and an optional child position, then properties and child objects in any
    // mix until end; properties keep the order of the text.
    FormObject parseObject(int depth)
    {
        // Depth counts from 0 at the root, so at most kMaxFormNesting levels of objects are
        // accepted.
        if (depth >= kMaxFormNesting)
            throw TextDamaged(QStringLiteral("objects nest too deeply"), m_token.line);
        FormObject object;
        if (isWord("inherited"))
            object.kind = FormObject::Kind::Inherited;
        else if (isWord("inline"))
            object.kind = FormObject::Kind::Inline;
        else if (!isWord("object"))
            throw TextDamaged(QStringLiteral("'object' expected"), m_token.line);
        advance();
        const QString first = identifier("an object name");
        // With a colon, the first identifier is the object name; without one, it is the class name
        // and the object stays unnamed.
        if (isSymbol(":")) {
            advance();
            object.name = first;
            object.className = identifier("a class name");
        } else {
            object.className = first;
        }
        // A bracketed integer after the class, e.g. [2], becomes the child position.
        if (isSymbol("[")) {
            advance();
            if (m_token.type != Token::Type::Integer)
                throw TextDamaged(QStringLiteral("a child position expected"), m_token.line);
            object.childPosition = m_token.integer;
            advance();
            expectSymbol("]");
        }
        for (;;) {
            if (m_token.type == Token::Type::End)
                throw TextDamaged(QStringLiteral("the form ends before 'end' of ") + object.name, m_token.line);
            if (isWord("end")) {
                advance();
                return object;
            }
            // The leading keyword is checked before any property, so a property cannot be named
            // object, inherited or inline in any case.
            if (atObjectStart()) {
                object.children.append(parseObject(depth + 1));
                continue;
            }
            const QString name = identifier("a property name");
            expectSymbol("=");
            // A property value starts at the object's own depth, so value nesting and object
            // nesting count against one limit.
            object.properties.append({name, parseValue(depth)});
        }
    }

    FormValue parseValue(int depth)
    {
        // Each nested list or collection adds one level, which bounds recursion here just as in
        // parseObject.
        if (depth >= kMaxFormNesting)
            throw TextDamaged(QStringLiteral("values nest too deeply"), m_token.line);
        FormValue v;
        switch (m_token.type) {
        case Token::Type::Integer:
            v = FormValue::ofInteger(m_token.integer);
            advance();
            return v;
        case Token::Type::Float:
            v = FormValue::ofFloat(m_token.number);
            advance();
            return v;
        case Token::Type::String:
            v = FormValue::ofString(m_token.text);
            advance();
            return v;
        case Token::Type::Binary:
            v.kind = FormValue::Kind::Binary;
            v.binary = m_token.binary;
            advance();
            return v;
        case Token::Type::Identifier:
            // True, False and nil are recognised in any case; any other word, such as an
            // enumeration or handler name, stays an identifier.
            if (isWord("true") || isWord("false"))
                v = FormValue::ofBoolean(isWord("true"));
            else if (isWord("nil"))
                v.kind = FormValue::Kind::Nil;
            else
                v = FormValue::ofIdentifier(m_token.text);
            advance();
            return v;
        case Token::Type::Symbol:
            break;
        case Token::Type::End:
            throw TextDamaged(QStringLiteral("a value expected"), m_token.line);
        }
        // Set elements are identifiers separated by commas; [] gives an empty set.
        if (isSymbol("[")) {
            advance();
            v.kind = FormValue::Kind::Set;
            while (!isSymbol("]")) {
                v.set << identifier("a set element");
                if (isSymbol(","))
                    advance();
                else if (!isSymbol("]"))
                    throw TextDamaged(QStringLiteral("',' or ']' expected"), m_token.line);
            }
            advance();
            return v;
        }
        // List items may be any value, including nested lists; if the text ends inside a list, the
        // next parseValue call fails with "a value expected".
        if (isSymbol("(")) {
            advance();
            v.kind = FormValue::Kind::List;
            while (!isSymbol(")"))
                v.list.append(parseValue(depth + 1));
            advance();
            return v;
        }
        // Each collection item is 'item', an optional [index], its properties, then 'end'; the
        // closing '>' ends the collection.
        if (isSymbol("<")) {
            advance();
            v.kind = FormValue::Kind::Collection;
            while (!isSymbol(">")) {
                if (!isWord("item"))
                    throw TextDamaged(QStringLiteral("'item' expected"), m_token.line);
                advance();
                FormCollectionItem item;
                if (isSymbol("[")) {
                    advance();
                    if (m_token.type != Token::Type::Integer)
                        throw TextDamaged(QStringLiteral("an item index expected"), m_token.line);
                    item.index = m_token.integer;
                    advance();
                    expectSymbol("]");
                }
                // If the text ends inside an item, the property-name check fails, since End is no
                // identifier.
                while (!isWord("end")) {
                    const QString name = identifier("a property name");
                    expectSymbol("=");
                    item.properties.append({name, parseValue(depth + 1)});
                }
                advance();
                v.items.append(item);
            }
            advance();
            return v;
        }
        // A symbol that cannot start a value, such as ')' or '=' right after a property's '=',
        // ends up here.
        throw TextDamaged(QStringLiteral("a value expected"), m_token.line);
    }
};

} // namespace

FormReadResult ReadTextForm(const QByteArray& contents)
{
    FormReadResult result;
    // A UTF-8 byte order mark selects UTF-8 for the rest; otherwise the bytes are read in the ANSI
    // code page.
    const QString text = contents.startsWith("\xEF\xBB\xBF") ? QString::fromUtf8(contents.mid(3)) : DecodeDesignText(contents);
    try {
        TextParser parser(text);
        result.root = parser.parseRoot();
    } catch (const TextDamaged& e) {
        // Only TextDamaged is caught; in that case root stays empty and the message, with its
        // line, becomes the error.
        result.error = QString::fromStdString(e.what());
    }
    return result;
}

} // namespace tarn::setup::forms
