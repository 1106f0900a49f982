/*
 * Turns each Environment row into registry edits made through rows.journal, under the user's or
 * the machine's environment key, in one of two passes the caller makes. parseName reads the name's
 * prefix flags, and parseValue splits a formatted value into a whole value or one list part with
 * its separator. environmentRows reads the present value through rows.reg and decides whether this
 * pass deletes, rewrites or writes the variable.
 */
#include "platform/installer/environment_rows.h"

namespace tarn::installer {

namespace {

using registry::Root;
using registry::Value;

struct EnvironmentRow {
    QString name;
    bool set = false, createOnly = false, removeOnInstall = false, removeOnRemoval = false, machine = false;
};

// Prefix characters are read in any order until the first other one: "*-PATH" gives machine,
// removeOnRemoval and the name "PATH". With neither "+" nor "!", set is forced on, so a bare name
// is written at installation.
EnvironmentRow parseName(const QString& text)
{
    EnvironmentRow row;
    qsizetype i = 0;
    for (; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == QLatin1Char('='))
            row.set = true;
        else if (c == QLatin1Char('+'))
            row.createOnly = true;
        else if (c == QLatin1Char('!'))
            row.removeOnInstall = true;
        else if (c == QLatin1Char('-'))
            row.removeOnRemoval = true;
        else if (c == QLatin1Char('*'))
            row.machine = true;
        else
            break;
    }
    row.name = text.mid(i);
    if (!row.createOnly && !row.removeOnInstall)
        row.set = true; // a name without a prefix is set at installation
    return row;
}

// A value with "[~]" (formatted as a NUL) is one part of a list: "[~];part" appends it,
// "part;[~]" puts it first. The separator is the character beside the NUL.
struct ValuePart {
    QString text, separator;
    bool isPart = false, append = false;
};

ValuePart parseValue(const QString& value)
{
    ValuePart p;
    if (value.startsWith(QChar(0)) && value.size() >= 2) {
        // The leading NUL and the separator after it are dropped: "\0;C:\bin" gives the text
        // "C:\bin", the separator ";", appended.
        p = {value.mid(2), value.mid(1, 1), true, true};
    } else if (value.endsWith(QChar(0)) && value.size() >= 2) {
        p = {value.left(value.size() - 2), value.mid(value.size() - 2, 1), true, false};
    } else {
        // A lone NUL, or one inside the value, marks no list part and is dropped from the text.
        p.text = value;
        p.text.remove(QChar(0));
    }
    return p;
}

// A value that names other variables ("%PATH%") is written as one to expand.
Value environmentValue(const QString& text)
{
    return text.count(QLatin1Char('%')) >= 2 ? Value::fromExpandString(text) : Value::fromString(text);
}

} // namespace

QString machineEnvironmentKey()
{
    return QStringLiteral("SYSTEM\\CurrentControlSet\\Control\\Session Manager\\Environment");
}

QString userEnvironmentKey()
{
    return QStringLiteral("Environment");
}

bool environmentRows(RowContext& rows, EnvironmentPhase phase)
{
    if (!rows.db.tableExists(QStringLiteral("Environment")))
        return true;
    const registry::Registry& reg = rows.reg;
    for (const Record& r : rows.db.select(QStringLiteral("SELECT `Name`, `Value`, `Component_` FROM `Environment`"))) {
        const bool installing = rows.installing.contains(r.text(3));
        const EnvironmentRow row = parseName(r.text(1));
        // A component that is neither installed nor removed is skipped, and so is a removed one
        // whose row has no "-"; its variable stays as it is.
        if (row.name.isEmpty() || (!installing && !(rows.removing.contains(r.text(3)) && row.removeOnRemoval)))
            continue;
        const Root root = row.machine ? Root::LocalMachine : Root::CurrentUser;
        const QString key = row.machine ? machineEnvironmentKey() : userEnvironmentKey();
        const std::optional<Value> before = reg.value(root, key, row.name);
        const QString current = before ? before->text : QString();
        const ValuePart value = parseValue(rows.format(r.text(2)));
        // Only a list part splits the present value; a whole value is compared as one string.
        QStringList parts = current.isEmpty() || !value.isPart ? QStringList() : current.split(value.separator);
        // Every row that reaches this point for a removed component is a removal, and for an
        // installed component only "!" rows are, so each row acts in exactly one of the two
        // phases.
        const bool remove = installing ? row.removeOnInstall : true;
        if (remove != (phase == EnvironmentPhase::Remove))
            continue;
        if (remove) {
            if (value.isPart) {
                // Every copy of the part is dropped: "A;B;A" without "A" leaves "B". A part that
                // is not present changes nothing.
                if (!parts.removeAll(value.text))
                    continue;
            } else if (!before || (installing && !value.text.isEmpty() && current != value.text)) {
                continue; // "!" removes a variable only while it holds the row's value
            }
            const bool gone = !value.isPart || parts.isEmpty();
            // A whole value, or a list left empty, deletes the variable; otherwise the rest is
            // written back. A failed journal step returns false at once, and the rows after it are
            // not handled.
            if (gone ? !rows.journal.deleteValue(root, key, row.name)
                     : !rows.journal.setValue(root, key, row.name, environmentValue(parts.join(value.separator))))
                return false;
            continue;
        }
        if (row.createOnly && before)
            continue;
        if (!value.isPart && value.text.isEmpty()) { // setting nothing removes the variable
            if (before && !rows.journal.deleteValue(root, key, row.name))
                return false;
            continue;
        }
        QString text = value.text;
        // A part already in the list is not added twice. With no present value, the part alone is
        // written.
        if (value.isPart && !current.isEmpty()) {
            if (parts.contains(value.text))
                continue;
            text = value.append ? current + value.separator + value.text : value.text + value.separator + current;
        }
        if (!rows.journal.setValue(root, key, row.name, environmentValue(text)))
            return false;
    }
    return true;
}

} // namespace tarn::installer
