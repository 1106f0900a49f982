// Reads a wizard dialog's design file: the class library's binary component stream
// ("TPF0"), with or without the resource header in front of it, or the same stream's
// text form ("object Name: TClass ... end"). A damaged file is refused as a whole with
// a message that says what is wrong and where; nothing of it is used.
#pragma once

#include "setup/forms/form_object.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace tarn::setup::forms {

struct FormReadResult {
    std::optional<FormObject> root;
    QString error; // empty when root holds the form
};

FormReadResult ReadDesignFile(const QByteArray& contents);
FormReadResult ReadBinaryForm(const QByteArray& contents);
FormReadResult ReadTextForm(const QByteArray& contents);

// True when the contents start like the text form.
bool LooksLikeTextForm(const QByteArray& contents);

// Objects nest at most this deep; a deeper file is refused as damaged.
inline constexpr int kMaxFormNesting = 64;

} // namespace tarn::setup::forms
