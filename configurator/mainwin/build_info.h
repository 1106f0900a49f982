// The program's version texts: major, minor, revision and the fixed fourth part, and
// the short and full version texts built from them.
#pragma once

#include <QString>

#include <array>

namespace tarn::mainwin {

using BuildInfoTexts = std::array<QString, 4>;

// From a version's numbers: major "#0", minor and revision "00", fourth "03".
BuildInfoTexts MakeBuildInfo(int major, int minor, int revision);
// The version this program was built as.
BuildInfoTexts ProgramBuildInfo();

// "1.03.00"
QString ShortVersionText(const BuildInfoTexts& info);
// "1.03.00.03.02": the short text, the fourth part and the data-layout number.
QString FullVersionText(const BuildInfoTexts& info);

} // namespace tarn::mainwin
