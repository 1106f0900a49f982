// The dialog side of the component model: the feature tree and the feature check list
// that show the components, the pop-up menu that selects a feature with or without its
// sub-features, and the feature texts (description, sizes, space) of a dialog.
#pragma once

#include <QPoint>
#include <QString>

class QTreeWidgetItem;

namespace tarn::setup {
struct ComponentModel;
}

namespace tarn::setup::dialogs {

class WizardSession;
class PoolTemplate;
class DialogControl;

inline const QString kPredefinedComponent = QStringLiteral("QOPF-PREDEF-COMPONENT");

bool IsComponentListed(const QStringList& list, const QString& name);
// The name or any of its ancestors is in the list.
bool IsComponentOrParentListed(const QStringList& list, const QString& name);

void FillComponentTree(WizardSession& session, DialogControl& tree);
void FillComponentCheckList(WizardSession& session, DialogControl& box);
void ApplyComponentCheckList(WizardSession& session, DialogControl& box);
// The component a node stands for (its position), -1 for none.
int NodeComponent(const QTreeWidgetItem* node);
void SetFeatureNodeState(WizardSession& session, QTreeWidgetItem* node, bool withSubFeatures, bool install);
// The texts from the root down to the node, joined by "\".
QString NodePath(const QTreeWidgetItem* node);

// Opens the feature menu for a node at a screen position; the actions change the
// component model and the node's picture. Returns after the menu closed.
void ShowFeatureMenu(WizardSession& session, PoolTemplate& form, DialogControl& tree, QTreeWidgetItem* node,
                     const QPoint& globalPosition);
enum class FeatureAction { InstallOnly, InstallWithSubFeatures, Unavailable, DoNotInstallOnly };
void RunFeatureAction(WizardSession& session, QTreeWidgetItem* node, FeatureAction action);

// Static texts of the dialog with Tag 2 to 6: description, size of the selected
// feature, required, available and remaining space.
void RefreshFeatureTexts(WizardSession& session, PoolTemplate& form);

} // namespace tarn::setup::dialogs
