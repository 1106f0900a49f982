#include "platform/ui/form_style.h"

#include <QLayout>
#include <QWidget>

namespace tarn::ui {

namespace {

constexpr int FormFontPoints = 8;

} // namespace

QFont FormFont()
{
    QFont font;
    font.setFamilies({QStringLiteral("DejaVu Sans"), QStringLiteral("Nimbus Sans"), QStringLiteral("Liberation Sans"),
                      QStringLiteral("Sans Serif")});
    font.setStyleHint(QFont::SansSerif);
    font.setPointSize(FormFontPoints);
    return font;
}

void UseFormFont(QWidget& widget)
{
    widget.setFont(FormFont());
}

void Compact(QLayout& layout, const QMargins& margins, int spacing)
{
    layout.setContentsMargins(margins);
    layout.setSpacing(spacing);
}

} // namespace tarn::ui
