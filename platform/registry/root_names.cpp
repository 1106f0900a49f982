/*
 * Maps each of the six roots to its full HKEY_ name and back through one table, so both directions
 * use the same spelling.
 */
#include "platform/registry/registry.h"

#include <array>
#include <utility>

namespace tarn::registry {

namespace {

constexpr std::array<std::pair<Root, const char*>, 6> kRootNames{{
    {Root::CurrentUser, "HKEY_CURRENT_USER"},
    {Root::LocalMachine, "HKEY_LOCAL_MACHINE"},
    {Root::ClassesRoot, "HKEY_CLASSES_ROOT"},
    {Root::Users, "HKEY_USERS"},
    {Root::CurrentConfig, "HKEY_CURRENT_CONFIG"},
    {Root::DynData, "HKEY_DYN_DATA"},
}};

} // namespace

std::optional<Root> rootFromName(const QString& name)
{
    for (const auto& [root, text] : kRootNames) {
        // The whole name must match, ignoring case: "hkey_users" gives Users, while "HKU" or a
        // name with extra text gives nullopt.
        if (name.compare(QLatin1String(text), Qt::CaseInsensitive) == 0)
            return root;
    }
    return std::nullopt;
}

QString rootName(Root root)
{
    for (const auto& [r, text] : kRootNames) {
        if (r == root)
            return QString::fromLatin1(text);
    }
    return {};
}

} // namespace tarn::registry
