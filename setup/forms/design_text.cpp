/*
 * Forwards design-file text to and from the platform's ANSI code page routines; when encoding
 * fails, the output array is emptied and false is returned.
 */
#include "setup/forms/design_text.h"

#include "platform/text/ansi_code_page.h"

namespace tarn::setup::forms {

QString DecodeDesignText(const QByteArray& bytes)
{
    return tarn::text::DecodeAnsiText(bytes);
}

bool EncodeDesignText(const QString& text, QByteArray* bytes)
{
    const std::optional<QByteArray> encoded = tarn::text::EncodeAnsiText(text);
    *bytes = encoded.value_or(QByteArray());
    return encoded.has_value();
}

} // namespace tarn::setup::forms
