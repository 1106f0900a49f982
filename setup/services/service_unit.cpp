#include "setup/services/service_unit.h"

#include "setup/services/service_commands.h"

#include <QRegularExpression>

namespace tarn::setup {

namespace {

constexpr qint32 kOwnProcess = 0x10;
constexpr qint32 kShareProcess = 0x20;
constexpr qint32 kInteractive = 0x100;

// A text as the service manager reads it literally: "%" starts a specifier, and a
// line that ends in an unpaired backslash goes on in the next line (which would
// swallow the line after it, a dependency say). Backslashes pair from the left, so a
// last odd run gets one more.
QString literal(QString text)
{
    text.replace(u'%', QStringLiteral("%%"));
    qsizetype run = 0;
    while (run < text.size() && text.at(text.size() - 1 - run) == u'\\')
        ++run;
    if (run % 2 == 1)
        text += u'\\';
    return text;
}

// The program as the one quoted word of the start command: quotes and backslashes
// escaped, "%" doubled so that no specifier expands. A "$" stays as it is: the
// service manager expands variables in the arguments, never in the program's path.
QString quotedProgram(QString program)
{
    program.replace(u'\\', QStringLiteral("\\\\"));
    program.replace(u'"', QStringLiteral("\\\""));
    program.replace(u'%', QStringLiteral("%%"));
    return u'"' + program + u'"';
}

} // namespace

std::optional<QString> LocalServiceAccount(const QString& account)
{
    QString name = account.trimmed();
    if (name.isEmpty() || name.compare(QLatin1String("LocalSystem"), Qt::CaseInsensitive) == 0
        || name.compare(QLatin1String("NT AUTHORITY\\SYSTEM"), Qt::CaseInsensitive) == 0)
        return QString();
    // The system's two accounts of few rights run as the account of no rights.
    if (name.compare(QLatin1String("NT AUTHORITY\\LocalService"), Qt::CaseInsensitive) == 0
        || name.compare(QLatin1String("NT AUTHORITY\\NetworkService"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("nobody");
    if (name.startsWith(QLatin1String(".\\")))
        name = name.mid(2);
    static const QRegularExpression localName(QStringLiteral("^[a-z_][a-z0-9_-]{0,31}$"));
    if (!localName.match(name).hasMatch())
        return std::nullopt;
    return name;
}

std::optional<QByteArray> ServiceUnitText(const ServiceDefinition& service, QString* why)
{
    auto refuse = [why](const QString& reason) -> std::optional<QByteArray> {
        if (why)
            *why = reason;
        return std::nullopt;
    };
    const qint32 kind = service.serviceType & ~kInteractive;
    if (kind != kOwnProcess && kind != kShareProcess)
        return refuse(QStringLiteral("only service programs, no drivers, can be installed"));
    if (!IsSafeSystemName(service.name, false))
        return refuse(QStringLiteral("the service name \"") + service.name + QStringLiteral("\" is not allowed"));
    if (!service.program.startsWith(u'/'))
        return refuse(QStringLiteral("the service program has no path on this machine"));
    for (const QString& text : {service.program, service.displayName, service.description})
        if (HoldsLineBreak(text))
            return refuse(QStringLiteral("a service text holds a line break"));
    const std::optional<QString> user = LocalServiceAccount(service.account);
    if (!user)
        return refuse(QStringLiteral("the account \"") + service.account + QStringLiteral("\" is no local account"));
    QStringList units;
    for (const QString& dependency : service.dependencies) {
        if (dependency.startsWith(u'+'))
            continue; // a load-order group: the service manager has none
        if (!IsSafeSystemName(dependency, false))
            return refuse(QStringLiteral("the dependency \"") + dependency + QStringLiteral("\" is not allowed"));
        units << ServiceUnitName(dependency);
    }

    QString text;
    text += QStringLiteral("[Unit]\n");
    const QString title = service.displayName.isEmpty() ? service.name : service.displayName;
    text += QStringLiteral("Description=") + literal(title) + u'\n';
    if (!units.isEmpty()) {
        text += QStringLiteral("Requires=") + units.join(u' ') + u'\n';
        text += QStringLiteral("After=") + units.join(u' ') + u'\n';
    }
    text += QStringLiteral("\n[Service]\nType=simple\n");
    text += QStringLiteral("ExecStart=") + quotedProgram(service.program) + u'\n';
    if (!user->isEmpty())
        text += QStringLiteral("User=") + *user + u'\n';
    text += QStringLiteral("\n[Install]\nWantedBy=multi-user.target\n");
    if (!service.description.isEmpty())
        text.prepend(QStringLiteral("# ") + service.description + u'\n'); // comments never go on
    return text.toUtf8();
}

} // namespace tarn::setup
