/*
 * Shows the session's component model in a feature tree or a flat check list, and writes the
 * user's choices back into it. Component names are backslash paths. FillComponentTree builds one
 * node per path part and stores the component's position on the node that ends a name, so
 * NodeComponent can map a node back. Selection lives in ComponentSelected as TRUE or FALSE text at
 * the name's position. Tree actions and check-list changes both write there, leaving locked
 * components and their descendants alone. RefreshFeatureTexts then recomputes the dialog's feature
 * texts from the model.
 */
#include "setup/dialogs/feature_tree.h"

#include "setup/dialogs/pool_template.h"
#include "setup/dialogs/property_adapters.h"
#include "setup/dialogs/wizard_session.h"
#include "setup/engine/engine_context.h"
#include "setup/shell/disk_space.h"
#include "setup/shell/shell_services.h"

#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QStyle>
#include <QTreeWidget>

namespace tarn::setup::dialogs {

namespace {

// Stored as position + 1, so a node without this data reads as 0 and NodeComponent returns -1.
constexpr int kComponentRole = Qt::UserRole;      // position + 1, 0 for none
constexpr int kImageRole = Qt::UserRole + 1;      // 1 installed, 0 not

const QString kTrueText = QStringLiteral("TRUE");

ComponentModel& model(WizardSession& s)
{
    return s.shell.components;
}

void setNodeImage(QTreeWidgetItem* node, int image)
{
    node->setData(0, kImageRole, image);
    node->setIcon(0, QApplication::style()->standardIcon(image == 1 ? QStyle::SP_DialogApplyButton
                                                                    : QStyle::SP_DialogCancelButton));
}

QString parentName(const QString& name)
{
    // A\B\C gives A\B; a name without a backslash has no parent and gives empty text.
    const qsizetype cut = name.lastIndexOf(u'\\');
    return cut < 0 ? QString() : name.left(cut);
}

bool lockedFamily(WizardSession& s, int position)
{
    const ComponentModel& m = model(s);
    // An out-of-range position, including -1 for a node without a component, counts as not locked.
    return position >= 0 && position < m.ComponentNames.size()
        && IsComponentOrParentListed(m.LockedComponents, m.ComponentNames.at(position));
}

} // namespace

bool IsComponentListed(const QStringList& list, const QString& name)
{
    return list.contains(name, Qt::CaseInsensitive);
}

bool IsComponentOrParentListed(const QStringList& list, const QString& name)
{
    // For A\B\C the names A\B\C, A\B and A are checked in turn; the loop ends when parentName
    // returns empty text.
    for (QString n = name; !n.isEmpty(); n = parentName(n))
        if (IsComponentListed(list, n))
            return true;
    return false;
}

int NodeComponent(const QTreeWidgetItem* node)
{
    return node ? node->data(0, kComponentRole).toInt() - 1 : -1;
}

QString NodePath(const QTreeWidgetItem* node)
{
    QStringList parts;
    for (; node; node = node->parent())
        parts.prepend(node->text(0));
    return parts.join(u'\\');
}

void FillComponentTree(WizardSession& s, DialogControl& control)
{
    auto* tree = static_cast<QTreeWidget*>(control.widget());
    // Signals are blocked while clearing and rebuilding, so no item change is reported.
    const QSignalBlocker block(tree);
    tree->clear();
    const ComponentModel& m = model(s);
    for (int p = 0; p < m.ComponentNames.size(); ++p) {
        const QString& name = m.ComponentNames.at(p);
        // Hidden removes a component together with its descendants, while Deleted matches the
        // exact name only.
        if (name == kPredefinedComponent || IsComponentListed(m.DeletedComponents, name)
            || IsComponentOrParentListed(m.HiddenComponents, name))
            continue;
        QTreeWidgetItem* node = nullptr;
        for (const QString& part : name.split(u'\\')) {
            // The first part joins a top-level node only, so a component named like a
            // sub-feature elsewhere gets its own node instead of taking that one over.
            QTreeWidgetItem* found = nullptr;
            const int count = node ? node->childCount() : tree->topLevelItemCount();
            for (int i = 0; i < count && !found; ++i) {
                QTreeWidgetItem* candidate = node ? node->child(i) : tree->topLevelItem(i);
                if (candidate->text(0).compare(part, Qt::CaseInsensitive) == 0)
                    found = candidate;
            }
            if (!found) {
                found = node ? new QTreeWidgetItem(node, QStringList(part)) : new QTreeWidgetItem(tree, QStringList(part));
                // Intermediate nodes start as not installed and carry no component role unless a
                // later name ends there.
                setNodeImage(found, 0);
            }
            node = found;
        }
        // A position beyond the end of ComponentSelected counts as not installed.
        setNodeImage(node, p < m.ComponentSelected.size() && m.ComponentSelected.at(p) == kTrueText ? 1 : 0);
        node->setData(0, kComponentRole, p + 1);
    }
}

void FillComponentCheckList(WizardSession& s, DialogControl& control)
{
    auto* box = static_cast<QListWidget*>(control.widget());
    const QSignalBlocker block(box);
    // The selection is remembered by its text because clear() deletes the items.
    const QString selected = box->currentItem() ? box->currentItem()->text() : QString();
    box->clear();
    const ComponentModel& m = model(s);
    for (int p = 0; p < m.ComponentNames.size(); ++p) {
        const QString& name = m.ComponentNames.at(p);
        // Only top-level names (no backslash) become items. Unlike in the tree, Hidden here
        // matches the exact name only.
        if (name == kPredefinedComponent || IsComponentListed(m.DeletedComponents, name)
            || IsComponentListed(m.HiddenComponents, name) || name.contains(u'\\'))
            continue;
        auto* item = new QListWidgetItem(name, box);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        // A locked part is shown greyed: the user sees that its tick cannot change.
        if (IsComponentOrParentListed(m.LockedComponents, name))
            item->setFlags(item->flags() & ~Qt::ItemIsEnabled);
        item->setCheckState(p < m.ComponentSelected.size() && m.ComponentSelected.at(p) == kTrueText ? Qt::Checked
                                                                                                     : Qt::Unchecked);
    }
    // A feature is selected from the start, so its description shows before any click:
    // the one selected before, else the first.
    const QList<QListWidgetItem*> same = box->findItems(selected, Qt::MatchExactly);
    if (!selected.isEmpty() && !same.isEmpty())
        box->setCurrentItem(same.first());
    else if (box->count() > 0)
        box->setCurrentItem(box->item(0));
}

void ApplyComponentCheckList(WizardSession& s, DialogControl& control)
{
    auto* box = static_cast<QListWidget*>(control.widget());
    ComponentModel& m = model(s);
    const QSignalBlocker block(box);
    for (int i = 0; i < box->count(); ++i) {
        QListWidgetItem* item = box->item(i);
        const QString value = item->checkState() == Qt::Checked ? kTrueText : QStringLiteral("FALSE");
        const QString own = item->text().toUpper();
        for (int p = 0; p < m.ComponentNames.size(); ++p) {
            // The item's own component and its sub-components; a name that merely
            // begins with the same letters belongs to another feature.
            const QString name = m.ComponentNames.at(p).toUpper();
            // For the item Tools this takes TOOLS and TOOLS\X but not TOOLSET.
            if (name != own && !name.startsWith(own + u'\\'))
                continue;
            // ComponentSelected may be shorter than ComponentNames, so it is padded with FALSE up
            // to this position before the write.
            while (m.ComponentSelected.size() <= p)
                m.ComponentSelected.append(QStringLiteral("FALSE"));
            // A locked component, or one under a locked ancestor, keeps its value. The next line
            // then sets the tick back from the model.
            if (!IsComponentOrParentListed(m.LockedComponents, m.ComponentNames.at(p)))
                m.ComponentSelected[p] = value;
            item->setCheckState(m.ComponentSelected.at(p) == kTrueText ? Qt::Checked : Qt::Unchecked);
        }
    }
}

void SetFeatureNodeState(WizardSession& s, QTreeWidgetItem* node, bool withSubFeatures, bool install)
{
    ComponentModel& m = model(s);
    const int p = NodeComponent(node);
    // A node without a component changes nothing in the model itself.
    if (p >= 0 && p < m.ComponentNames.size()) {
        while (m.ComponentSelected.size() <= p)
            m.ComponentSelected.append(QStringLiteral("FALSE"));
        m.ComponentSelected[p] = install ? kTrueText : QStringLiteral("FALSE");
        setNodeImage(node, install ? 1 : 0);
    }
    if (!withSubFeatures)
        return;
    // Recurses into every child that is not locked; a locked child's whole subtree is left as it
    // was.
    for (int i = 0; i < node->childCount(); ++i) {
        QTreeWidgetItem* child = node->child(i);
        // A node that stands for no component has nothing to lock; its own
        // sub-features still follow.
        if (!lockedFamily(s, NodeComponent(child)))
            SetFeatureNodeState(s, child, true, install);
    }
}

void RunFeatureAction(WizardSession& s, QTreeWidgetItem* node, FeatureAction action)
{
    switch (action) {
    case FeatureAction::InstallOnly:
    case FeatureAction::InstallWithSubFeatures:
        SetFeatureNodeState(s, node, action == FeatureAction::InstallWithSubFeatures, true);
        // Installing a feature also installs each ancestor, each without its other sub-features,
        // so the ancestor components are chosen too.
        for (QTreeWidgetItem* up = node->parent(); up; up = up->parent())
            SetFeatureNodeState(s, up, false, true);
        break;
    case FeatureAction::Unavailable:
        // Removes the feature and every unlocked descendant; ancestors keep their state.
        SetFeatureNodeState(s, node, true, false);
        break;
    case FeatureAction::DoNotInstallOnly:
        SetFeatureNodeState(s, node, false, false);
        break;
    }
}

void ShowFeatureMenu(WizardSession& s, PoolTemplate& form, DialogControl& tree, QTreeWidgetItem* node,
                     const QPoint& globalPosition)
{
    QMenu menu(tree.widget());
    const MessageTable& texts = s.ctx.messages;
    QAction* installOnly = menu.addAction(texts.text(113));
    QAction* installAll = menu.addAction(texts.text(114));
    menu.addSeparator();
    QAction* unavailable = menu.addAction(texts.text(115));
    // exec blocks until the menu closes. A dismissed menu returns null, and then no action runs.
    QAction* chosen = menu.exec(globalPosition);
    if (chosen == installOnly)
        RunFeatureAction(s, node, FeatureAction::InstallOnly);
    else if (chosen == installAll)
        RunFeatureAction(s, node, FeatureAction::InstallWithSubFeatures);
    else if (chosen == unavailable)
        RunFeatureAction(s, node, FeatureAction::Unavailable);
    // Repaints the changed icons and recomputes the texts, because the sizes and space depend on
    // the selection.
    tree.widget()->update();
    RefreshFeatureTexts(s, form);
}

void RefreshFeatureTexts(WizardSession& s, PoolTemplate& form)
{
    const ComponentModel& m = model(s);
    const MessageTable& messages = s.ctx.messages;
    for (const auto& c : form.controls()) {
        // Only static texts tagged 2 to 6 are feature texts; all other controls keep their text.
        if (!c->is(ControlClass::StaticText) || c->tag < 2 || c->tag > 6)
            continue;
        QString text;
        switch (c->tag) {
        case 2: {
            // When the selected feature has no position within the descriptions, the description
            // is empty.
            const int p = m.indexOf(form.selectedFeature);
            text = p >= 0 && p < m.ComponentDescriptions.size() ? NewlineTokensToText(m.ComponentDescriptions.at(p))
                                                                : QString();
            break;
        }
        case 3:
            text = FormatComponentSize(m, form.selectedFeature, messages);
            break;
        case 4:
            text = FormatRequiredSpace(m, messages);
            break;
        case 5:
            text = FormatAvailableSpace(s.ctx.ScriptVariables, messages);
            break;
        case 6:
            text = FormatRemainingSpace(m, s.ctx.ScriptVariables, messages);
            break;
        }
        SetControlText(*c, text);
    }
}

} // namespace tarn::setup::dialogs
