// The access level the senders need before they send. The regulator's answer to "ver"
// is its identity, not an access word, so the query only keeps the regulator's
// session alive and the level is always "GLOBAL".
#pragma once

#include <QString>

namespace tarn::link {

class RegulatorLink;
struct LinkState;

inline const QString AccessGlobal = QStringLiteral("GLOBAL");
inline const QString AccessInputError = QStringLiteral("Input Error");
inline const QString AccessCancel = QStringLiteral("Cancel");
inline const QString AccessReadOnly = QStringLiteral("READ ONLY");

QString QueryAccessLevel(RegulatorLink& link, const LinkState& state);

} // namespace tarn::link
