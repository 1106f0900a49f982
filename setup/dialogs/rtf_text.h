// A licence or readme in rich text shown with its text and basic formatting: bold,
// italic, underline, paragraphs and line breaks. Everything else of the rich text
// (fonts, colours, pictures, tables) is dropped.
#pragma once

#include <QByteArray>
#include <QString>

namespace tarn::setup::dialogs {

// The rich text as HTML for a text control.
QString RtfToHtml(const QByteArray& rtf);

} // namespace tarn::setup::dialogs
