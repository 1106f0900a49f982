/*
 * Wraps a QFont in a QObject so several holders can share one font. Each setter builds a changed
 * copy and hands it to change, which stores it. change emits fontChanged with the attribute's name
 * only when the result differs from the current font.
 */
#include "Controls/HyperLink/font_object.h"

namespace tarn::hyperlink {

FontObject::FontObject(const QFont& font, QObject* parent) : QObject(parent), font_(font) {}

void FontObject::change(const QString& attribute, const QFont& changed)
{
    // Setting an attribute to its current value emits nothing.
    if (changed == font_)
        return;
    font_ = changed;
    emit fontChanged(attribute);
}

void FontObject::setName(const QString& family)
{
    QFont f = font_;
    f.setFamily(family);
    change(QStringLiteral("Name"), f);
}

void FontObject::setSize(qreal points)
{
    // Zero or negative sizes are ignored, with no signal.
    if (points <= 0)
        return;
    QFont f = font_;
    f.setPointSizeF(points);
    change(QStringLiteral("Size"), f);
}

void FontObject::setBold(bool bold)
{
    QFont f = font_;
    f.setBold(bold);
    change(QStringLiteral("Bold"), f);
}

void FontObject::setItalic(bool italic)
{
    QFont f = font_;
    f.setItalic(italic);
    change(QStringLiteral("Italic"), f);
}

void FontObject::setUnderline(bool underline)
{
    QFont f = font_;
    f.setUnderline(underline);
    change(QStringLiteral("Underline"), f);
}

void FontObject::setStrikethrough(bool strikethrough)
{
    QFont f = font_;
    f.setStrikeOut(strikethrough);
    change(QStringLiteral("Strikethrough"), f);
}

void FontObject::setWeight(int weight)
{
    QFont f = font_;
    // Out-of-range weights are clamped: 0 becomes 1 and 1200 becomes 1000.
    f.setWeight(QFont::Weight(qBound(1, weight, 1000)));
    change(QStringLiteral("Weight"), f);
}

} // namespace tarn::hyperlink
