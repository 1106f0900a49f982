/*
 * Builds unixODBC ini templates for drivers and data sources, and runs odbcinst to install or
 * remove them. Names must pass IsSafeOdbcName and attribute names a stricter pattern, and each
 * NAME=VALUE line is checked for line breaks and length as the text is built. A refusal returns -2
 * without starting odbcinst, and fills *why where one is given. Installs hand the template to
 * odbcinst on its standard input; removals pass only the checked name.
 */
#include "setup/services/odbc_setup.h"

#include "setup/services/service_commands.h"

#include <QRegularExpression>

namespace tarn::setup {

namespace {

// Kept apart from RunTool's -1, so callers can tell a refusal here from a tool that did not run.
constexpr int kNotRegistrable = -2;

bool isSafeValue(const QString& value)
{
    return !value.contains(u'\n') && !value.contains(u'\r');
}

// One to 64 characters, the first a letter, digit or underscore. The trimmed check also refuses a
// trailing blank, and a name ending in a line feed, which the pattern's "$" would let through.
bool isSafeAttributeName(const QString& name)
{
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z0-9_][A-Za-z0-9_ .-]{0,63}$"));
    return pattern.match(name).hasMatch() && name.trimmed() == name;
}

// "[section]" and its NAME=VALUE lines; nullopt when one cannot be written.
std::optional<QByteArray> iniSection(const QString& section, const QStringList& pairs, QString* why)
{
    // The section line is not measured: callers pass only names accepted by IsSafeOdbcName. Such a
    // name has at most 200 UTF-16 units, so at most 600 UTF-8 bytes plus three for the brackets
    // and line end.
    QString text = u'[' + section + QStringLiteral("]\n");
    // A NAME at the end with no VALUE after it is dropped.
    for (qsizetype i = 0; i + 1 < pairs.size(); i += 2) {
        const QString& name = pairs.at(i);
        const QString& value = pairs.at(i + 1);
        const QString line = name + u'=' + value + u'\n';
        // The limit counts UTF-8 bytes, line feed included: "Port=" and a value of 994 bytes make
        // 1000, so that line is refused.
        if (!isSafeAttributeName(name) || !isSafeValue(value) || line.toUtf8().size() > kMaxOdbcLineBytes) {
            if (why)
                *why = QStringLiteral("the attribute \"") + name + QStringLiteral("\" cannot be registered");
            return std::nullopt;
        }
        text += line;
    }
    return text.toUtf8();
}

QString scopeSwitch(bool perUser)
{
    return perUser ? QStringLiteral("-h") : QStringLiteral("-l");
}

} // namespace

bool IsSafeOdbcName(const QString& name)
{
    if (name.isEmpty() || name.size() > 200 || name.startsWith(u'-') || name.trimmed() != name)
        return false;
    for (QChar c : name)
        if (c.unicode() < 0x20 || c == u'[' || c == u']' || c == u'=' || c == u';' || c.unicode() == 0x7F)
            return false;
    return true;
}

std::optional<QByteArray> OdbcDriverTemplate(const OdbcDriver& driver, QString* why)
{
    if (!IsSafeOdbcName(driver.name)) {
        if (why)
            *why = QStringLiteral("the driver name \"") + driver.name + QStringLiteral("\" is not allowed");
        return std::nullopt;
    }
    // Driver always comes first, Setup only when a setup library is given, then the attributes in
    // their order.
    QStringList pairs{QStringLiteral("Driver"), driver.library};
    if (!driver.setup.isEmpty())
        pairs << QStringLiteral("Setup") << driver.setup;
    return iniSection(driver.name, pairs + driver.attributes, why);
}

std::optional<QByteArray> OdbcDataSourceTemplate(const OdbcDataSource& source, QString* why)
{
    if (!IsSafeOdbcName(source.name) || !IsSafeOdbcName(source.driver)) {
        if (why)
            *why = QStringLiteral("the data source \"") + source.name + QStringLiteral("\" or its driver \"")
                + source.driver + QStringLiteral("\" is not allowed");
        return std::nullopt;
    }
    QStringList pairs{QStringLiteral("Driver"), source.driver};
    if (!source.description.isEmpty())
        pairs << QStringLiteral("Description") << source.description;
    return iniSection(source.name, pairs + source.attributes, why);
}

int InstallOdbcDriver(const OdbcDriver& driver, QString* why)
{
    const std::optional<QByteArray> ini = OdbcDriverTemplate(driver, why);
    if (!ini)
        return kNotRegistrable;
    // -r makes odbcinst read the template from its standard input.
    return RunTool(QStringLiteral("odbcinst"), {QStringLiteral("-i"), QStringLiteral("-d"), QStringLiteral("-r")}, *ini);
}

int InstallOdbcDataSource(const OdbcDataSource& source, QString* why)
{
    const std::optional<QByteArray> ini = OdbcDataSourceTemplate(source, why);
    if (!ini)
        return kNotRegistrable;
    return RunTool(QStringLiteral("odbcinst"),
                   {QStringLiteral("-i"), QStringLiteral("-s"), scopeSwitch(source.perUser), QStringLiteral("-r")}, *ini);
}

int RemoveOdbcDriver(const QString& name)
{
    if (!IsSafeOdbcName(name))
        return kNotRegistrable;
    return RunTool(QStringLiteral("odbcinst"), {QStringLiteral("-u"), QStringLiteral("-d"), QStringLiteral("-n"), name});
}

int RemoveOdbcDataSource(const QString& name, bool perUser)
{
    if (!IsSafeOdbcName(name))
        return kNotRegistrable;
    return RunTool(QStringLiteral("odbcinst"),
                   {QStringLiteral("-u"), QStringLiteral("-s"), scopeSwitch(perUser), QStringLiteral("-n"), name});
}

} // namespace tarn::setup
