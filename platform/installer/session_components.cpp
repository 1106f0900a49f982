// Which features and components a run installs: chosen by level, ADDLOCAL and REMOVE,
// and by the components' conditions.
#include "platform/installer/install_session_state.h"

#include "platform/installer/install_condition.h"

#include <QMultiHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

namespace tarn::installer {

bool InstallSession::chooseComponents(QString* error)
{
    QStringList all;
    for (const FeatureRow& f : model_.features)
        all.append(f.key);
    const QString remove = props_.value(QStringLiteral("REMOVE"));
    const QString add = props_.value(QStringLiteral("ADDLOCAL"));
    QSet<QString> chosen;
    if (before_) {
        for (const QString& f : before_->features)
            chosen.insert(f);
    } else {
        bool levelOk = false;
        int level = props_.value(QStringLiteral("INSTALLLEVEL")).toInt(&levelOk);
        if (!levelOk)
            level = 1;
        // A feature is chosen by its level when its parent is chosen too.
        for (const FeatureRow& f : model_.features) {
            bool on = true;
            QString key = f.key;
            for (int depth = 0; on && !key.isEmpty() && depth < 64; ++depth) {
                const FeatureRow* row = model_.feature(key);
                on = row && row->level > 0 && row->level <= level;
                key = row ? row->parent : QString();
            }
            if (on)
                chosen.insert(f.key);
        }
        if (!add.isEmpty())
            chosen.clear(); // ADDLOCAL names the features to install
    }
    auto named = [&](const QString& list) {
        if (list.compare(QLatin1String("ALL"), Qt::CaseInsensitive) == 0)
            return all;
        QStringList out;
        for (const QString& f : list.split(QLatin1Char(','), Qt::SkipEmptyParts))
            out.append(f.trimmed());
        return out;
    };
    for (const QString& f : named(add)) {
        if (!model_.feature(f)) {
            *error = QStringLiteral("The installer package has no feature %1.").arg(f);
            return false;
        }
        chosen.insert(f);
    }
    // Removing a feature removes the features below it.
    QMultiHash<QString, QString> below; // feature -> the features whose parent it is
    for (const FeatureRow& f : model_.features)
        below.insert(f.parent, f.key);
    QStringList removed = named(remove);
    QSet<QString> removing(removed.begin(), removed.end());
    for (int i = 0; i < removed.size(); ++i)
        for (auto it = below.constFind(removed[i]); it != below.cend() && it.key() == removed[i]; ++it)
            if (!removing.contains(*it)) {
                removing.insert(*it);
                removed.append(*it);
            }
    for (const QString& f : removed)
        chosen.remove(f);
    for (const QString& f : all)
        if (chosen.contains(f))
            features_.append(f);
    // A reinstall keeps the state the components of an installed feature have, unless
    // a component asks for its condition to be evaluated again (transitive).
    constexpr int TransitiveComponent = 0x40;
    const QSet<QString> featuresBefore = before_ ? QSet<QString>(before_->features.begin(), before_->features.end())
                                                 : QSet<QString>();
    const QSet<QString> componentsBefore =
        before_ ? QSet<QString>(before_->components.begin(), before_->components.end()) : QSet<QString>();
    for (const QString& f : features_) {
        for (const QString& c : model_.featureComponents.values(f)) {
            const ComponentRow* row = model_.component(c);
            if (!row)
                continue;
            if (featuresBefore.contains(f) && !(row->attributes & TransitiveComponent)) {
                if (componentsBefore.contains(c))
                    components_.insert(c);
                continue;
            }
            const std::optional<bool> on = evaluateCondition(row->condition, props_, &states_);
            if (!on) {
                *error = QStringLiteral("The condition of component %1 cannot be read: %2").arg(c, row->condition);
                return false;
            }
            if (*on)
                components_.insert(c);
        }
    }
    return true;
}

} // namespace tarn::installer
