// Argument texts split the way Windows programs split their command line, so a script
// written for Windows hands a started program exactly the arguments it meant.
#pragma once

#include <QString>
#include <QStringList>

namespace tarn::process {

// Blanks and tabs separate arguments outside double quotes; backslashes count only
// before a double quote (2n of them give n and the quote opens or closes a quoted
// part, 2n+1 give n and a literal quote); inside quotes "" is a literal quote.
QStringList SplitWindowsCommandLine(const QString& text);

} // namespace tarn::process
