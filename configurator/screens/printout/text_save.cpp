/*
 * Builds the print-out as plain lines for a text file and writes them. TextSaveLines starts with a
 * header block of label and value lines: the remembered settings file name (only when there is
 * one), the build version, date, time and, once given, the user's three texts. The same setting
 * sections as the printed page follow, then a closing line sized to lineWidth. WriteTextSave
 * encodes each line as Latin-1 and ends it with CR LF.
 */
#include "configurator/screens/printout/text_save.h"

#include "platform/paths/native_files.h"

#include "configurator/screens/printout/settings_lines.h"

#include "platform/files/whole_file.h"


#include <cmath>

namespace tarn::screens::printout {

namespace {

const QString ClosingText = QStringLiteral(" All settings were printed ");
constexpr int HeaderValueColumn = 30;

} // namespace

QString HeaderLine(const QString& label, const QString& value)
{
    // Blanks fill up to index 29, so "Date" gets 24 blanks and its value starts in column 30.
    const qsizetype blanks = std::max<qsizetype>(0, HeaderValueColumn - 2 - label.size());
    return label + u':' + QString(blanks, u' ') + value;
}

QString TextSaveClosingLine(int lineWidth)
{
    // Half the width left beside the text, a half going to the even number, plus one.
    const double half = (lineWidth - ClosingText.size() - 2) / 2.0;
    const int run = std::max(0, static_cast<int>(std::nearbyint(half)) + 1);
    return QString(run, u'=') + ClosingText + QString(run, u'=');
}

QStringList TextSaveLines(const tarn::link::LinkState& state, const PrintOutState& printState,
                          const QString& rememberedFileName, const std::array<QString, 4>& buildInfo,
                          const QDateTime& now, int lineWidth, const QLocale& locale)
{
    QStringList lines;
    if (!rememberedFileName.isEmpty())
        lines.append(HeaderLine(QStringLiteral("File Name"), rememberedFileName.trimmed()));
    lines.append(HeaderLine(QStringLiteral("Tallis TarnQ750 Version"),
                            (buildInfo[0] + u'.' + buildInfo[1] + u'.' + buildInfo[2]).trimmed()));
    lines.append(HeaderLine(QStringLiteral("Date"), locale.toString(now.date(), QLocale::LongFormat).trimmed()));
    lines.append(HeaderLine(QStringLiteral("Time"), locale.toString(now.time(), QLocale::LongFormat).trimmed()));
    if (printState.PrintUserInfoGiven) {
        lines.append(HeaderLine(QStringLiteral("Title"), printState.PrintUserInfo[0].trimmed()));
        lines.append(HeaderLine(QStringLiteral("Serial # "), printState.PrintUserInfo[1].trimmed()));
        lines.append(HeaderLine(QStringLiteral("Comments"), printState.PrintUserInfo[2].trimmed()));
    }
    // The settings themselves, as the print-out shows them.
    lines.append(SettingSectionLines(state));
    lines.append(QString());
    lines.append(TextSaveClosingLine(lineWidth));
    return lines;
}

bool WriteTextSave(const QString& path, const QStringList& lines, QString* error)
{
    QByteArray bytes;
    for (const QString& line : lines)
        bytes += line.toLatin1() + "\r\n";
    return tarn::paths::WriteWholeFileAt(path, bytes, error);
}

} // namespace tarn::screens::printout
