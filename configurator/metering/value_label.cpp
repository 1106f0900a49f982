#include "configurator/metering/value_label.h"

#include <QLabel>

namespace tarn::metering {

namespace {

// Room for the longest value text ("-999.9k", "-88888.8") in the form font.
constexpr int ValueWidth = 60;

} // namespace

QLabel* MakeValueLabel(const QString& objectName, QWidget* parent)
{
    auto* value = new QLabel(QStringLiteral("0"), parent);
    value->setObjectName(objectName);
    value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    value->setFixedWidth(ValueWidth);
    value->setFrameShape(QFrame::Panel);
    value->setFrameShadow(QFrame::Sunken);
    value->setAutoFillBackground(true);
    QPalette palette = value->palette();
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        palette.setColor(group, QPalette::Window, Qt::white);
        palette.setColor(group, QPalette::WindowText, Qt::black);
    }
    // Metering switched off dims the values, but they stay legible.
    palette.setColor(QPalette::Disabled, QPalette::WindowText, QColor(80, 80, 80));
    value->setPalette(palette);
    return value;
}

} // namespace tarn::metering
