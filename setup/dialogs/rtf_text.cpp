/*
 * Converts RTF bytes into a small HTML subset: text with bold, italic and underline tags, line
 * breaks and a few special characters. Converter::run walks the input one byte at a time, keeping
 * a stack of RtfState with a copy pushed at each opening brace and popped at the closing one.
 * Control words change the top state, and applyStyle emits tags only where that style differs from
 * what the output already shows. Groups holding no document text are marked by the skip flag, and
 * pendingSkip drops the fallback characters that follow a Unicode escape.
 */
#include "setup/dialogs/rtf_text.h"

#include "setup/forms/design_text.h"

#include <algorithm>
#include <vector>

namespace tarn::setup::dialogs {

namespace {

// Formatting in force for one group; a nested group starts as a copy of its parent's state.
struct RtfState {
    bool bold = false, italic = false, underline = false, skip = false;
    int unicodeSkip = 1;
};

// Groups that hold no text of the document.
bool isSkippedDestination(const QByteArray& word)
{
    static const char* const kSkipped[] = {"fonttbl", "colortbl", "stylesheet", "info", "pict", "header", "footer",
                                           "object", "generator", "listtable", "listoverridetable", "themedata",
                                           "latentstyles", "rsidtbl", "xmlnstbl", "datastore", "filetbl"};
    for (const char* s : kSkipped)
        if (word == s)
            return true;
    return false;
}

class Converter {
public:
    explicit Converter(const QByteArray& rtf) : m_in(rtf) {}

    QString run()
    {
        std::vector<RtfState> stack{RtfState{}};
        int pendingSkip = 0;
        while (m_pos < m_in.size()) {
            const char c = m_in.at(m_pos++);
            RtfState& st = stack.back();
            if (c == '{') {
                // The push happens before the depth check, and past 256 levels the output built so
                // far is returned as it stands.
                stack.push_back(st);
                if (stack.size() > 256) // nesting this deep is no document we show
                    return m_out;
                continue;
            }
            if (c == '}') {
                if (stack.size() > 1) {
                    stack.pop_back();
                    // Closing a group restores the parent's style, so tags are emitted to return
                    // the output to it.
                    applyStyle(stack.back());
                }
                continue;
            }
            if (c == '\\') {
                control(stack, pendingSkip);
                continue;
            }
            if (c == '\r' || c == '\n')
                continue;
            if (st.skip)
                continue;
            if (pendingSkip > 0) {
                --pendingSkip;
                continue;
            }
            // Plain bytes are decoded one at a time and escaped for HTML.
            text(forms::DecodeDesignText(QByteArray(1, c)));
        }
        return m_out;
    }

private:
    const QByteArray& m_in;
    qsizetype m_pos = 0;
    QString m_out;
    RtfState m_shown;

    void text(const QString& s)
    {
        // Escaping keeps <, > and & in the text from being read as markup.
        m_out += s.toHtmlEscaped();
    }

    void applyStyle(const RtfState& st)
    {
        if (m_shown.bold != st.bold)
            m_out += st.bold ? QStringLiteral("<b>") : QStringLiteral("</b>");
        if (m_shown.italic != st.italic)
            m_out += st.italic ? QStringLiteral("<i>") : QStringLiteral("</i>");
        if (m_shown.underline != st.underline)
            m_out += st.underline ? QStringLiteral("<u>") : QStringLiteral("</u>");
        m_shown.bold = st.bold;
        m_shown.italic = st.italic;
        m_shown.underline = st.underline;
    }

    void control(std::vector<RtfState>& stack, int& pendingSkip)
    {
        RtfState& st = stack.back();
        if (m_pos >= m_in.size())
            return;
        const char c = m_in.at(m_pos);
        // A backslash followed by a non-letter is a control symbol.
        if (!isalpha(static_cast<unsigned char>(c))) {
            ++m_pos;
            // \'hh gives one byte from two hex digits, so \'e9 yields byte 233 for
            // DecodeDesignText. It also counts as a fallback character against pendingSkip.
            if (c == '\'' && m_pos + 2 <= m_in.size()) {
                bool ok = false;
                const int code = m_in.mid(m_pos, 2).toInt(&ok, 16);
                m_pos += 2;
                if (ok && !st.skip) {
                    if (pendingSkip > 0)
                        --pendingSkip;
                    else
                        text(forms::DecodeDesignText(QByteArray(1, static_cast<char>(code))));
                }
            } else if (c == '*') {
                // \* marks the current group as ignorable, and nested groups inherit the mark.
                st.skip = true;
            } else if (!st.skip && (c == '\\' || c == '{' || c == '}')) {
                text(QString(QChar(c)));
            } else if (!st.skip && c == '~') {
                m_out += QStringLiteral("&nbsp;");
            }
            return;
        }
        const qsizetype start = m_pos;
        while (m_pos < m_in.size() && isalpha(static_cast<unsigned char>(m_in.at(m_pos))))
            ++m_pos;
        const QByteArray word = m_in.mid(start, m_pos - start);
        bool hasParam = false;
        int param = 0;
        const qsizetype numStart = m_pos;
        // The parameter may start with a minus sign and is cut off after ten characters, sign
        // included.
        if (m_pos < m_in.size() && (m_in.at(m_pos) == '-' || isdigit(static_cast<unsigned char>(m_in.at(m_pos))))) {
            ++m_pos;
            while (m_pos < m_in.size() && isdigit(static_cast<unsigned char>(m_in.at(m_pos))) && m_pos - numStart < 10)
                ++m_pos;
            param = m_in.mid(numStart, m_pos - numStart).toInt(&hasParam);
        }
        // A single space after a control word is its delimiter and is consumed.
        if (m_pos < m_in.size() && m_in.at(m_pos) == ' ')
            ++m_pos;
        // The mark lands on the current group's state, so its text and every group nested in it
        // are dropped until its closing brace.
        if (isSkippedDestination(word)) {
            st.skip = true;
            return;
        }
        if (st.skip)
            return;
        if (word == "b" || word == "i" || word == "ul" || word == "ulnone" || word == "plain") {
            // A parameter of 0 turns the style off, so \b0 ends bold while \b and \b1 start it;
            // \plain clears all three styles.
            const bool on = !hasParam || param != 0;
            if (word == "b")
                st.bold = on;
            else if (word == "i")
                st.italic = on;
            else if (word == "ul")
                st.underline = on;
            else
                st.bold = st.italic = st.underline = false;
            if (word == "ulnone")
                st.underline = false;
            applyStyle(st);
        } else if (word == "par" || word == "line") {
            m_out += QStringLiteral("<br>");
        } else if (word == "tab") {
            m_out += QStringLiteral("&emsp;");
        } else if (word == "uc" && hasParam) {
            st.unicodeSkip = std::clamp(param, 0, 4);
        } else if (word == "u" && hasParam) {
            text(QString(QChar(char16_t(param < 0 ? param + 65536 : param))));
            pendingSkip = st.unicodeSkip;
        } else if (word == "emdash") {
            text(QString(QChar(0x2014)));
        } else if (word == "endash") {
            text(QString(QChar(0x2013)));
        } else if (word == "bullet") {
            text(QString(QChar(0x2022)));
        }
    }
};

} // namespace

QString RtfToHtml(const QByteArray& rtf)
{
    return Converter(rtf).run();
}

} // namespace tarn::setup::dialogs
