// "Get IIS Site List" ... "IIS Anonymous User": each reads its parameter lines and
// calls its web-server routine; the routines swallow the server's failures, the
// commands report only what the routine answered.
#include "setup/dotnet/framework_tools.h"
#include "setup/engine/command_call.h"
#include "setup/engine/command_table.h"
#include "setup/engine/integer_text.h"
#include "setup/engine/translations.h"
#include "setup/iis/iis_commands.h"
#include "setup/iis/iis_routines.h"
#include "setup/system/wow64_mode.h"

#include <stdexcept>

namespace tarn::setup {

namespace {

// Parameter k with its variables expanded, then passed through the variables' path expansion.
QString iisPath(CommandCall& call, int k)
{
    return call.vars().ExpandPath(call.expanded(k));
}

// Parameter k, expanded, read as a script integer.
qint32 iisNumber(CommandCall& call, int k)
{
    return RequireScriptInteger(call.expanded(k));
}

// Parameter k, expanded, read as a script boolean.
bool iisFlag(CommandCall& call, int k)
{
    return ScriptTextToBool(call.expanded(k));
}

// A text the script writes in its own language, translated when a language is set.
QString iisText(CommandCall& call, int k, int lineOffset)
{
    const QString text = call.expanded(k);
    // With no LANGUAGE variable set, the expanded text is used as written.
    if (call.vars().GetExpandedVariable(QStringLiteral("LANGUAGE")).isEmpty())
        return text;
    // Otherwise the text goes through LocalizeVariableText for this command's block and the given
    // line offset, and the result has its variables expanded again; the offset keeps several
    // translated texts of one command apart.
    return call.vars().ExpandVariables(
        LocalizeVariableText(call.ctx.translations, call.ctx.lists.CompilerVariables, text, call.blockId(), lineOffset));
}

void runGetSiteList(CommandCall& call)
{
    call.setResult(1, GetIISSiteList(call.ctx));
}

void runGetSiteIndex(CommandCall& call)
{
    // The index is written to result parameter 2 as decimal text.
    call.setResult(2, QString::number(GetIISSiteIndex(call.ctx, iisText(call, 1, 1))));
}

void runGetProperty(CommandCall& call)
{
    // The scope object lives until the function returns, so the parameter reads and the property
    // read below run inside it.
    Wow64Scope scope(call.ctx, Wow64Scope::Redirection);
    const bool siteFlag = iisFlag(call, 1);
    const qint32 site = iisNumber(call, 3);
    QString value;
    // Parameter 1 is passed as the flag and parameter 3 as the site number, while 4 and 5 are
    // expanded as paths; the value read is written to parameter 6.
    GetIISProperty(call.ctx, site, siteFlag, iisPath(call, 4), iisPath(call, 5), value);
    call.setResult(6, value);
}

void runSetProperty(CommandCall& call)
{
    Wow64Scope scope(call.ctx, Wow64Scope::Redirection);
    const bool siteFlag = iisFlag(call, 1);
    const qint32 site = iisNumber(call, 3);
    SetIISProperty(call.ctx, site, siteFlag, iisPath(call, 4), iisPath(call, 5), iisPath(call, 6));
}

void runCreateSite(CommandCall& call)
{
    SiteSettings s;
    s.description = iisText(call, 1, 1);
    s.numberText = call.expanded(2);
    s.ipAddress = iisPath(call, 3);
    s.hostHeader = iisPath(call, 4);
    s.port = iisPath(call, 5);
    s.sslPort = iisPath(call, 6);
    // The numeric and flag settings come from parameters 7 to 15.
    s.connectionTimeout = iisNumber(call, 7);
    s.keepAlive = iisFlag(call, 8);
    s.logging = iisFlag(call, 9);
    s.enableAsp = iisFlag(call, 10);
    s.enableExecutables = iisFlag(call, 11);
    s.unlimited = iisFlag(call, 12);
    s.maxConnections = iisNumber(call, 14);
    s.serverSize = iisNumber(call, 15);
    CreateIISSite(call.ctx, s);
}

// ASP.NET of that version registered for the folder through the framework's own tool.
void registerAspNet(CommandCall& call, const QString& version, qint32 site, const QString& alias)
{
    // "1" and "2" pick the framework folders by their constants; any other text is used as the
    // folder name itself.
    QString folder = version;
    if (version == QLatin1String("1"))
        folder = kFramework11;
    else if (version == QLatin1String("2"))
        folder = kFramework20;
    // For site 1, this gives "w3svc/1/" followed by VirtualFolderPath of the alias.
    const QString metabasePath = QStringLiteral("w3svc/") + QString::number(site) + u'/' + VirtualFolderPath(alias);
    RunToolHidden(call.ctx, FrameworkTool(folder, QStringLiteral("aspnet_regiis.exe")),
                  {QStringLiteral("-s"), metabasePath});
}

void runCreateVirtualFolder(CommandCall& call)
{
    Wow64Scope scope(call.ctx, Wow64Scope::Redirection);
    VirtualFolderSettings s;
    s.alias = iisText(call, 1, 1);
    s.physicalPath = iisPath(call, 2);
    s.source = iisFlag(call, 3);
    s.read = iisFlag(call, 4);
    s.write = iisFlag(call, 5);
    s.browse = iisFlag(call, 6);
    s.log = iisFlag(call, 7);
    s.index = iisFlag(call, 8);
    const QString isolation = iisPath(call, 9);
    // Parameter 9 is "isolation|pool": "2|Pool" gives isolation 2 and pool Pool. With no bar,
    // left(-1) keeps the whole text as the number and the pool is empty.
    const qsizetype bar = isolation.indexOf(u'|');
    s.isolation = RequireScriptInteger(isolation.left(bar));
    s.poolName = bar < 0 ? QString() : isolation.mid(bar + 1);
    const QString execute = iisPath(call, 10);
    // Parameter 10 is "execute|version" read the same way; with no bar, the ASP.NET version is
    // "0".
    const qsizetype bar2 = execute.indexOf(u'|');
    s.executePermission = RequireScriptInteger(execute.left(bar2));
    const QString aspNetVersion = bar2 < 0 ? QStringLiteral("0") : execute.mid(bar2 + 1);
    s.defaultDocumentsEnabled = iisFlag(call, 11);
    // Line offsets 2 and 3 keep these translations apart from the alias, which uses 1.
    s.defaultDocuments = iisText(call, 12, 2);
    s.footer = iisText(call, 13, 3);
    s.anonymous = iisFlag(call, 14);
    s.ntlm = iisFlag(call, 15);
    s.basic = iisFlag(call, 16);
    s.mimeMap = iisPath(call, 17);
    s.site = iisNumber(call, 18);
    // ASP.NET is registered only when CreateVirtualFolder reports success and a version other than
    // "0" was given.
    if (CreateVirtualFolder(call.ctx, s) && aspNetVersion != QLatin1String("0"))
        registerAspNet(call, aspNetVersion, s.site, s.alias);
}

void runDeleteSite(CommandCall& call)
{
    DeleteIISSite(call.ctx, iisNumber(call, 1));
}

void runDeleteVirtualFolder(CommandCall& call)
{
    Wow64Scope scope(call.ctx, Wow64Scope::Redirection);
    const qint32 site = iisNumber(call, 1);
    DeleteVirtualFolder(call.ctx, site, iisPath(call, 2));
}

void runControlSite(CommandCall& call)
{
    const qint32 site = iisNumber(call, 1);
    ControlIISSite(call.ctx, site, iisNumber(call, 2));
}

void runAnonymousUser(CommandCall& call)
{
    // An empty raw first parameter means no result is wanted, which matches the table's
    // definesWhenNotEmpty(1) rule.
    if (call.param(1).isEmpty())
        return;
    call.setResultPlain(1, GetIISAnonymousUser(call.ctx));
}

} // namespace

void AddIisCommands(CommandTable& table)
{
    // Binds each command name to its handler; the optional rules are passed to the table along
    // with it.
    AddCommand(table, "Get IIS Site List", runGetSiteList, {CheckRule::defines(1)});
    AddCommand(table, "Get IIS Site Index", runGetSiteIndex, {CheckRule::defines(2)});
    AddCommand(table, "Get IIS Property", runGetProperty, {CheckRule::defines(1)});
    AddCommand(table, "Set IIS Property", runSetProperty);
    AddCommand(table, "Create IIS Site", runCreateSite);
    AddCommand(table, "Create Virtual Folder", runCreateVirtualFolder);
    AddCommand(table, "Delete IIS Site", runDeleteSite);
    AddCommand(table, "Delete Virtual Folder", runDeleteVirtualFolder);
    AddCommand(table, "Control IIS Site", runControlSite);
    AddCommand(table, "IIS Anonymous User", runAnonymousUser, {CheckRule::definesWhenNotEmpty(1)});
}

} // namespace tarn::setup
