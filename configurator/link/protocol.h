// The regulator's line protocol, PC side: how lines are built, how a reply ends and how
// a setting's value is found in a reply. Pure functions; the exchange uses them.
#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace tarn::link {

// The regulator writes this banner when its front port (re)starts; it ends any reply.
inline const QString PortBanner = QStringLiteral("FRONT RS-232 PORT");
// A "?" anywhere in a reply means the regulator refused the line.
inline const QString RejectMark = QStringLiteral("?");
// The regulator's prompt, the expected text of most commands.
inline const QString Prompt = QStringLiteral(">");

// The bytes written for a command: blanks around it removed, then CR. Characters that
// do not fit one byte are sent as "?" so the regulator refuses the line.
QByteArray CommandLineBytes(const QString& command);

// The CR-ended line written straight to the port, and the CR LF form of the
// upgrade identity probe.
QByteArray StraightLineBytes(const QString& text);
QByteArray StraightLineBytesCrLf(const QString& text);

// "Read cnf 3=" and "Edit set 11=-1000" (normal path, group words as GroupNames holds them).
QString ReadLine(const QString& groupWord, int item);
QString EditLine(const QString& groupWord, int item, qint32 value);

// The end mark of the command exchange: expected text, blank, LF, CR.
QString CommandEndMark(const QString& expected);

// End tests over everything collected since the line was written.
bool IsRejected(const QString& collected);
bool IsCommandReplyComplete(const QString& collected, const QString& expected);
bool IsMeteringReplyComplete(const QString& collected, const QString& expected);

// Where the value of `item` starts: the first "<item>=" that is not the tail of a longer
// number, so item 2 never matches inside "12=". -1 when absent.
qsizetype FindItemValueMarker(const QString& reply, int item);

// The value text of `item` in a reply (up to the next CR LF or the end), or nothing
// when the reply does not carry the item.
std::optional<QString> ItemValueText(const QString& reply, int item);

} // namespace tarn::link
