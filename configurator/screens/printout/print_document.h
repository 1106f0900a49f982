// The print-out as a document: a page header and footer, the version and date table at
// its top and the setting lines below it. Built from the model at the moment of the
// print job; drawn onto a printer, a PDF or the preview by RenderPrintDocument.
#pragma once

#include "configurator/link/link_state.h"
#include "configurator/screens/printout/print_out_state.h"

#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QStringList>

#include <array>
#include <vector>

class QPagedPaintDevice;

namespace tarn::screens::printout {

// One row of the header table: its two cells as given. Cells are never parsed, so any
// character the user types stays in its own cell.
struct TableRow {
    QString label;
    QString value;
    friend bool operator==(const TableRow&, const TableRow&) = default;
};

struct PrintDocument {
    QString headerText;          // centred at the top of every page
    QString footerText;          // centred at the foot; the page number follows it in bold
    std::vector<TableRow> table;
    // Lines before the table (one empty line), and the body after it (two empty lines,
    // then the setting lines).
    QStringList linesBeforeTable;
    QStringList bodyLines;
};

inline const QString PageHeaderText = QStringLiteral("TarnQ750 Settings File Print Out");
inline const QString PageFooterText = QStringLiteral("Page ");
inline const QString PrintFontName = QStringLiteral("Courier New");
// Table columns in twips (1/1440 inch).
inline constexpr int TableLabelTwips = 3250;
inline constexpr int TableValueTwips = 6000;

// major "#0", minor "00", revision "00": 2.05.03.
QString PrintedVersion(const std::array<QString, 4>& buildInfo);

std::vector<TableRow> HeaderTable(const PrintOutState& printState, const std::array<QString, 4>& buildInfo,
                                  const QDateTime& now, const QLocale& locale = QLocale());

PrintDocument BuildPrintDocument(const tarn::link::LinkState& state, const PrintOutState& printState,
                                 const std::array<QString, 4>& buildInfo, const QDateTime& now,
                                 const QLocale& locale = QLocale());

// Draws the document page by page. False when the device cannot be drawn on (the
// printer refused the job, a PDF file that cannot be created).
bool RenderPrintDocument(QPagedPaintDevice& device, const PrintDocument& document);

} // namespace tarn::screens::printout
