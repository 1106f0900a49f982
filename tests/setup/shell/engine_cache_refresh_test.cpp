/*
 * Tests that RefreshEngineCacheVariables keeps ENGINECACHE and UNINSTALLLINK current from one
 * command to the next. Each case builds a fresh EngineContext with a revision code, a program file
 * and the variable SCOPE. It refreshes twice so the shared EngineCacheTexts holds the inputs,
 * applies one command, and refreshes again. ENGINECACHE must be the cache root of the ALLUSERS
 * scope plus the revision code and a backslash, and UNINSTALLLINK that folder plus the program
 * file's name.
 */
#include "setup/engine/engine_context.h"
#include "setup/shell/engine_cache.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

using namespace tarn::setup;

namespace {

// Source name given to every AssignVariable call here.
const QString kTest = QStringLiteral("test");

// The refresh before each command skips its work while nothing it reads has changed;
// whatever a command changes, the refresh before the next command must see.
TEST(EngineCacheRefresh, TheNextCommandSeesEveryChangeOfWhatTheCacheDependsOn)
{
    QTemporaryDir root;
    qputenv("TARN_ROOT", QFile::encodeName(root.path()));
    // Expected folder: the scope's cache root, the revision code, then a backslash.
    const auto folder = [](bool allUsers, const QString& revision) {
        return GetEngineCacheRoot(allUsers) + revision + u'\\';
    };
    // If both scopes gave one root, an ALLUSERS case could not tell a skipped refresh from a
    // correct one.
    ASSERT_NE(folder(true, "{REV}"), folder(false, "{REV}")) << "the two scopes must differ for this test";

    struct Case {
        const char* what;
        const char* allUsers; // nullptr: undefined at the start
        std::function<void(EngineContext&)> command;
        bool allUsersAfter;
        QString revisionAfter = QStringLiteral("{REV}");
        QString programAfter = QStringLiteral("setup");
    };
    // Returns a command that assigns one variable; the name and value pointers are captured by
    // copy.
    const auto set = [](const char* name, const char* value) {
        return [=](EngineContext& ctx) {
            ctx.ScriptVariables.AssignVariable(QString::fromLatin1(name), QString::fromLatin1(value), kTest);
        };
    };
    // The refresh must follow the expanded ALLUSERS, including through $SCOPE$ when SCOPE changes.
    // It must restore ENGINECACHE and UNINSTALLLINK after they are overwritten. It must also react
    // to clearing or loading the whole store, a new revision code and a new program file. A
    // cleared store leaves ALLUSERS undefined, which gives the per-user folder.
    const std::vector<Case> cases = {
        {"nothing changes", "FALSE", [](EngineContext&) {}, false},
        {"ALLUSERS set", "FALSE", set("ALLUSERS", "TRUE"), true},
        {"ALLUSERS set back", "TRUE", set("ALLUSERS", "FALSE"), false},
        {"ALLUSERS defined", nullptr, set("ALLUSERS", "TRUE"), true},
        {"ALLUSERS set to a reference", "TRUE", set("ALLUSERS", "$SCOPE$"), false},
        {"the variable ALLUSERS names changes", "$SCOPE$", set("SCOPE", "TRUE"), true},
        {"ENGINECACHE overwritten", "FALSE", set("ENGINECACHE", "C:\\elsewhere\\"), false},
        {"UNINSTALLLINK overwritten", "TRUE", set("UNINSTALLLINK", "C:\\elsewhere\\setup"), true},
        {"the store cleared", "TRUE", [](EngineContext& ctx) { ctx.ScriptVariables.ClearVariables(); }, false},
        {"the store loaded", "FALSE",
         [](EngineContext& ctx) { ctx.ScriptVariables.LoadVariablesFromText(QStringLiteral("ALLUSERS,TRUE")); }, true},
        {"the revision code changes", "FALSE", [](EngineContext& ctx) { ctx.lists.revisionCode = "{REV2}"; }, false,
         "{REV2}"},
        {"the program file changes", "TRUE", [](EngineContext& ctx) { ctx.run.ExeFile = "C:\\media\\setup2"; }, true,
         "{REV}", "setup2"},
    };
    for (const Case& c : cases) {
        EngineContext ctx;
        ctx.lists.revisionCode = "{REV}";
        ctx.run.ExeFile = "C:\\media\\setup";
        ctx.ScriptVariables.AssignVariable("SCOPE", "FALSE", kTest);
        if (c.allUsers)
            ctx.ScriptVariables.AssignVariable("ALLUSERS", QString::fromLatin1(c.allUsers), kTest);
        // Shared by the three refreshes of a case; it holds what the last refresh read.
        EngineCacheTexts last;
        // Two commands before the change: the second finds its inputs as the first left them.
        RefreshEngineCacheVariables(ctx, last);
        RefreshEngineCacheVariables(ctx, last);
        c.command(ctx);
        RefreshEngineCacheVariables(ctx, last);
        // The folder the refresh must produce for the state the command left.
        const QString expected = folder(c.allUsersAfter, c.revisionAfter);
        EXPECT_EQ(ctx.ScriptVariables.GetExpandedVariable("ENGINECACHE"), expected) << c.what;
        // The link takes the program file's name without its folder, setup or setup2.
        EXPECT_EQ(ctx.ScriptVariables.GetExpandedVariable("UNINSTALLLINK"), expected + c.programAfter) << c.what;
    }
    qunsetenv("TARN_ROOT");
}

} // namespace
