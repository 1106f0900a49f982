/*
 * Reads and writes the glass component's six properties as text, each looked up by its upper-case
 * name. The four margins are integers kept in the control's glass array at the slot marginIndex
 * gives. The two switches are booleans shown and accepted as "True" or "False". Get returns
 * nullopt for a name it does not know. Set returns false for an unknown name or text it cannot
 * parse, and then leaves the control unchanged.
 */
#include "setup/dialogs/vista_glass.h"

namespace tarn::setup::dialogs {

namespace {

// Maps a margin name to its slot in the glass array: 0 left, 1 top, 2 right, 3 bottom. Any other
// name gives -1, so callers go on to check the switches.
int marginIndex(const QString& name)
{
    static const QString names[4] = {QStringLiteral("GLASSLEFT"), QStringLiteral("GLASSTOP"),
                                     QStringLiteral("GLASSRIGHT"), QStringLiteral("GLASSBOTTOM")};
    for (int i = 0; i < 4; ++i)
        if (name == names[i])
            return i;
    return -1;
}

} // namespace

std::optional<QString> GetGlassProperty(const DialogControl& glass, const QString& name)
{
    const int m = marginIndex(name);
    if (m >= 0)
        return QString::number(glass.glass[m]);
    if (name == u"GLASSENABLED")
        return glass.glassEnabled ? QStringLiteral("True") : QStringLiteral("False");
    if (name == u"SHEETOFGLASS")
        return glass.sheetOfGlass ? QStringLiteral("True") : QStringLiteral("False");
    return std::nullopt;
}

bool SetGlassProperty(DialogControl& glass, const QString& name, const QString& text)
{
    const int m = marginIndex(name);
    if (m >= 0) {
        bool ok = false;
        const int v = text.toInt(&ok);
        // When toInt fails (for example on "12px"), the margin keeps its old value and false is
        // returned.
        if (ok)
            glass.glass[m] = v;
        return ok;
    }
    // The text is checked before the name: "true" or "FALSE" in any case is accepted, and anything
    // else fails even for a switch name. An unknown name with valid text still returns false at
    // the end.
    const bool isTrue = text.compare(QStringLiteral("True"), Qt::CaseInsensitive) == 0;
    if (!isTrue && text.compare(QStringLiteral("False"), Qt::CaseInsensitive) != 0)
        return false;
    if (name == u"GLASSENABLED") {
        glass.glassEnabled = isTrue;
        return true;
    }
    if (name == u"SHEETOFGLASS") {
        glass.sheetOfGlass = isTrue;
        return true;
    }
    return false;
}

} // namespace tarn::setup::dialogs
