// The component commands, the feature tree and list, and the feature texts.
#include "setup/dialogs/dialog_binding.h"
#include "setup/dialogs/feature_tree.h"
#include "setup/dialogs/property_adapters.h"
#include "setup/shell/disk_space.h"
#include "tests/setup/dialogs/wizard_fixture.h"

#include <QListWidget>
#include <QTreeWidget>

#include <gtest/gtest.h>

using namespace tarn::setup;
using namespace tarn::setup::testing;
using namespace tarn::setup::dialogs;

namespace {

// As the expectations below show, Tag 1 picks the feature tree and the feature check list, Tag 2
// the description text and Tag 3 the size text.
const QByteArray kFeatureForm = R"(object Features: TPoolTemplate
  ClientWidth = 400
  ClientHeight = 300
  object tvFeatures: TTreeView
    Tag = 1
  end
  object clbFeatures: TCheckListBox
    Tag = 1
  end
  object stDescription: TStaticText
    Tag = 2
  end
  object stSize: TStaticText
    Tag = 3
  end
end
)";

// Define Component takes a name, TRUE or FALSE for selected, and a description. A backslash in the
// name makes a sub-feature.
QString define(const QString& name, const QString& selected, const QString& description = QString())
{
    return Cmd("Define Component", {name, selected, description});
}

// Lists each top-level item as name/child count, for example A/1 for A with its one sub-feature.
QStringList topLevel(QTreeWidget* tree)
{
    QStringList names;
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        names << tree->topLevelItem(i)->text(0) + u'/' + QString::number(tree->topLevelItem(i)->childCount());
    return names;
}

} // namespace

// Runs the component commands as a script and checks the answers they store and the description
// kept in the model.
TEST(Components, CommandsKeepTheModelAndAnswerStateAndSize)
{
    WizardRun w;
    w.addDialog("Features", kFeatureForm);
    const QString script = define("A", "TRUE", "Alpha") + define("A\\B", "FALSE") + define("2048", "TRUE")
        + Cmd("Set Component Space", {"A", "1000"}) + Cmd("Set Component Space", {"2048", "5"})
        + Cmd("Set Component Space", {"A\\B", "lots"}) + Cmd("Get Component Space", {"2048", "S2048"})
        + Cmd("Get Component Space", {"", "REQUIRED"}) + Cmd("Delete Component", {"A\\B"})
        + Cmd("Get Component State", {"A\\B", "DELETEDSTATE"}) + Cmd("Set Component State", {"A\\B", "TRUE"})
        + define("A\\B", "FALSE") + Cmd("Get Component State", {"A\\B", "REDEFINED"})
        + Cmd("Get Component State", {"nothing", "UNKNOWN"}) + Cmd("Display Dialog", {"Features", "", "FALSE"});
    ASSERT_EQ(w.run(script, true), ScriptOutcome::Finished) << w.ctx.lastScriptError.toStdString();
    // A size never counts as a name: "2048" finds its own entry.
    EXPECT_EQ(w.value("S2048"), "5");
    // An empty name asks for the total: A's 1000 plus 2048's 5. A\B, which is unselected and was
    // given no number, adds nothing.
    EXPECT_EQ(w.value("REQUIRED"), "1005");
    // A deleted component reads as not selected.
    EXPECT_EQ(w.value("DELETEDSTATE"), "FALSE");
    EXPECT_EQ(w.value("REDEFINED"), "TRUE"); // redefinition keeps the selection and undeletes
    // An unknown name reads FALSE rather than failing the script.
    EXPECT_EQ(w.value("UNKNOWN"), "FALSE");
    // The description is kept in the model at A's index.
    EXPECT_EQ(w.state.components.ComponentDescriptions.at(w.state.components.indexOf("A")), "Alpha");
}

TEST(Components, TheFeatureTreeAndListShowTheModel)
{
    WizardRun w;
    w.addDialog("Features", kFeatureForm);
    const QString script = define("A", "TRUE", "Alpha$NEWLINE$first") + define("A\\B", "FALSE") + define("B", "TRUE")
        + define("X", "FALSE") + define("XY", "FALSE") + define("X\\Z", "FALSE") + define("H", "TRUE") + define("H\\I", "TRUE")
        + Cmd("Set Component Visibility", {"H", "FALSE"}) + Cmd("Set Component Space", {"A", "2048"})
        + Cmd("Display Dialog", {"Features", "", "FALSE"});
    w.load(script);
    // SilentMode lets the run pass Display Dialog without showing it. The flag is cleared before
    // the dialog is prepared by hand.
    w.ctx.run.SilentMode = true;
    ASSERT_EQ(w.run(), ScriptOutcome::Finished) << w.ctx.lastScriptError.toStdString();
    w.ctx.run.SilentMode = false;
    // Display Dialog is the last command, and its index is the dialog's key.
    const QString key = QString::number(w.ctx.lists.commandCount() - 1);
    // The run freed its dialogs: load the one under test again and prepare it.
    w.manager.LoadDialog(key, w.ctx.run.SupportFolder + "Features.dfm");
    PrepareDialog(w.session(), key);
    PoolTemplate& f = *w.session().find(key);
    auto* tree = static_cast<QTreeWidget*>(Control(f, "tvFeatures").widget());
    // B gets a node of its own beside A's sub-feature B; the hidden H takes its branch along.
    EXPECT_EQ(topLevel(tree), (QStringList{"A/1", "B/0", "X/1", "XY/0"}));
    EXPECT_EQ(f.selectedFeature, "A");
    EXPECT_EQ(Prop(f, "stDescription", "Caption"), "Alpha\r\nfirst");
    EXPECT_EQ(Prop(f, "stSize", "Caption"), FormatComponentSize(w.state.components, "A", w.ctx.messages));

    auto* list = static_cast<QListWidget*>(Control(f, "clbFeatures").widget());
    // The list holds the four visible top-level features A, B, X and XY, so item 2 is X.
    ASSERT_EQ(list->count(), 4);
    // Checking X selects X and its sub-feature, not XY.
    list->item(2)->setCheckState(Qt::Checked);
    const ComponentModel& m = w.state.components;
    EXPECT_EQ(m.ComponentSelected.at(m.indexOf("X")), "TRUE");
    EXPECT_EQ(m.ComponentSelected.at(m.indexOf("X\\Z")), "TRUE");
    // Sub-features are matched up to the backslash, so XY, which only shares the letter X, stays
    // unselected.
    EXPECT_EQ(m.ComponentSelected.at(m.indexOf("XY")), "FALSE");
}

TEST(Components, FeatureActionsSkipLockedSubFeatures)
{
    WizardRun w;
    w.addDialog("Features", kFeatureForm);
    const QString script = define("P", "TRUE") + define("P\\Q", "TRUE") + define("P\\R", "TRUE") + define("P\\Q\\S", "TRUE")
        + Cmd("Set Component Choice", {"P\\Q", "FALSE"}) + Cmd("Display Dialog", {"Features", "", "FALSE"});
    w.load(script);
    // The dialog is prepared before the model is defined, so the tree is filled again below.
    PrepareDialog(w.session(), QString::number(w.ctx.lists.commandCount() - 1));
    PoolTemplate& f = *w.session().find(QString::number(w.ctx.lists.commandCount() - 1));
    // The commands ran through the handlers, not a script run: define the model here.
    for (const char* name : {"P", "P\\Q", "P\\R", "P\\Q\\S"}) {
        w.state.components.define(name, true);
        // ComponentSizes is a flat list of name and size pairs.
        w.state.components.ComponentSizes << name << "0";
    }
    w.state.components.LockedComponents << "P\\Q";
    auto* tree = static_cast<QTreeWidget*>(Control(f, "tvFeatures").widget());
    // Refills the tree from the model just defined.
    FillComponentTree(w.session(), Control(f, "tvFeatures"));
    QTreeWidgetItem* p = tree->topLevelItem(0);
    // Unavailable on P deselects P and P\R, but skips the locked P\Q and everything below it.
    RunFeatureAction(w.session(), p, FeatureAction::Unavailable);
    const ComponentModel& m = w.state.components;
    EXPECT_EQ(m.ComponentSelected.at(m.indexOf("P")), "FALSE");
    EXPECT_EQ(m.ComponentSelected.at(m.indexOf("P\\R")), "FALSE");
    EXPECT_EQ(m.ComponentSelected.at(m.indexOf("P\\Q")), "TRUE");   // locked
    EXPECT_EQ(m.ComponentSelected.at(m.indexOf("P\\Q\\S")), "TRUE"); // below a locked one
    // child(1) is P\R, the second sub-feature in definition order.
    RunFeatureAction(w.session(), p->child(1), FeatureAction::InstallOnly);
    EXPECT_EQ(m.ComponentSelected.at(m.indexOf("P\\R")), "TRUE");
    EXPECT_EQ(m.ComponentSelected.at(m.indexOf("P")), "TRUE"); // its parent comes along
}
