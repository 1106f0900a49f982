#pragma once
// Making class factories, and identifiers between their wire form and QUuid.
#include "Controls/HyperLink/server_classes.h"
#include "Controls/HyperLink/server_exports.h"

#include <QUuid>

namespace tarn::hyperlink {

bool sameGuid(const CeltaGuid& a, const CeltaGuid& b);
QUuid toUuid(const CeltaGuid& guid);
CeltaGuid toGuid(const QUuid& uuid);

// A new factory holding one reference.
ClassFactory* createClassFactory(ServerClassKind kind);

} // namespace tarn::hyperlink
