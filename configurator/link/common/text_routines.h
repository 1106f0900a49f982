// Cutting replies and lines apart, and comparing access-level words. Positions follow
// the regulator program's conventions: fields count from 0, occurrences from 1.
#pragma once

#include <QString>

namespace tarn::link {

// Field n (from 0) of text cut at delimiter. A field number of 0 or below gives the text
// before the first delimiter. A field past the last delimiter is empty, never the last
// field. After a hit the search resumes one character behind the hit's first character,
// so a multi-character delimiter may overlap itself.
QString GetDelimitedField(const QString& text, const QString& delimiter, int n);

// Text behind the n-th occurrence (from 1) of startMarker, up to endMarker or the end
// of the text; empty when there are fewer than n occurrences. Kept with the routines
// the program is given; replies are cut by ItemValueText, which never takes "12=" for "2=".
QString GetTextBetween(const QString& text, const QString& startMarker, const QString& endMarker, int n);

// Drops the LF and CR characters at the start of the text and puts back a single LF.
QString NormalizeLineStart(const QString& text);

// Every "," turned into ".", nothing else changed.
QString CommaToPoint(const QString& text);

// True when `second` begins with `first`, ignoring letter case; false for an empty
// `first`. Kept with the routines the program is given: no access check calls it yet.
bool IsSameText(const QString& first, const QString& second);

} // namespace tarn::link
