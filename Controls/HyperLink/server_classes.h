#pragma once
// The classes this library serves, under the identifiers hosts know them by.
#include <QList>
#include <QString>
#include <QUuid>

namespace tarn::hyperlink {

enum class ServerClassKind { WindowedControl, WindowlessControl, PropertyPage };

struct ServerClass {
    ServerClassKind kind;
    QUuid clsid;
    const char* progId;
    const char* description;
};

const QList<ServerClass>& serverClasses();
const ServerClass* serverClassFor(const QUuid& clsid);
QUuid typeLibraryId();
inline constexpr char kTypeLibraryVersion[] = "1.0";

// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" in upper case, as the registry writes identifiers.
QString registryForm(const QUuid& id);

} // namespace tarn::hyperlink
