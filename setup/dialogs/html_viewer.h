// The HTML viewer of a dialog: pages come from the dialog folder; links and meta
// refreshes may lead only to files inside that folder or to web addresses.
#pragma once

#include <QString>

namespace tarn::setup::dialogs {

class PoolTemplate;
class DialogControl;

// Loads a page (native path) into the viewer and raises its meta refresh, if the
// page asks for one.
void LoadHtmlFile(PoolTemplate& form, DialogControl& viewer, const QString& nativeFile);

// What a link click leads to.
struct LinkTarget {
    enum class Kind { Ignore, Page, Sound, WebAddress, MailAddress };
    Kind kind = Kind::Ignore;
    QString target; // native file or address
};
// The link judged against the dialog folder: relative names and file links resolve
// inside it (nothing outside it, nothing run); http, https and mailto addresses
// are handed to the desktop.
LinkTarget ResolveLink(const QString& link, const QString& currentPageNative, const QString& dialogFolderNative);

// The meta-refresh link decoded (percent codes, file:// prefixes, "/" to "\") and
// taken as a name inside the dialog folder; empty when it would leave the folder.
QString MetaRefreshTarget(const QString& link, const QString& dialogFolderNative);

} // namespace tarn::setup::dialogs
