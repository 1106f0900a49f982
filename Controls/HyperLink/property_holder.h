#pragma once
// The object that carries a hyperlink control's properties by name: the shared core behind a
// windowed or windowless control, or the object itself for anything else.
class QObject;

namespace tarn::hyperlink {

QObject* propertyHolderOf(QObject* object);

} // namespace tarn::hyperlink
