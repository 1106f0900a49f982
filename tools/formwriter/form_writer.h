// Turns a design file's text form into the binary form the setup program ships: the
// resource header, then the component stream. Test dialogs are kept as readable text
// and written this way.
#pragma once

#include "setup/forms/form_object.h"

#include <QByteArray>
#include <QString>

namespace tarn::formwriter {

// The component stream ("TPF0" and the root object) alone.
QByteArray WriteFormStream(const setup::forms::FormObject& root);
// The stream behind the resource header that names it after the root's class.
QByteArray WriteBinaryDesignFile(const setup::forms::FormObject& root);
// Text form to binary design file; empty with *error set when the text is damaged.
QByteArray ConvertTextForm(const QByteArray& text, QString* error);

} // namespace tarn::formwriter
