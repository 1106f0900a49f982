/*
 * Builds the print-out as a PrintDocument and paints it page by page with a QPainter.
 * BuildPrintDocument puts together the fixed header and footer, a table of version, date, time and
 * the optional user texts, and the setting lines. RenderPrintDocument opens a painter on the
 * device and feeds each part, in order, to a PageWriter. The PageWriter keeps the current height
 * on the page and starts a new page when the next line would reach the footer area. It also draws
 * each page's header and numbered footer.
 */
#include "configurator/screens/printout/print_document.h"

#include "configurator/link/transfer/setting_values.h"
#include "configurator/link/common/number_format.h"
#include "configurator/screens/printout/settings_lines.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPagedPaintDevice>
#include <QPainter>

namespace tarn::screens::printout {

namespace {

QString VersionPart(const QString& text, const char* pattern)
{
    // The part is parsed after trimming, with '.' as the separator. Text that is not a number
    // comes back unchanged and untrimmed.
    const std::optional<double> number = tarn::link::LocaleNumber(text.trimmed(), u'.');
    return number ? tarn::link::FormatNumber(*number, QString::fromLatin1(pattern), u'.') : text;
}

QFont PrintFont(double points, bool bold = false)
{
    QFont font(PrintFontName);
    font.setStyleHint(QFont::TypeWriter);
    font.setFixedPitch(true);
    font.setPointSizeF(points);
    font.setBold(bold);
    return font;
}

constexpr double BodyPoints = 10;
constexpr double HeaderPoints = 14.25;
constexpr double FooterPoints = 11.25;

class PageWriter {
public:
    PageWriter(QPainter& painter, QPagedPaintDevice& device, const PrintDocument& document)
        : painter_(painter), device_(device), document_(document),
          page_(0, 0, device.width(), device.height()), bodyFont_(PrintFont(BodyPoints, false))
    {
        const QFontMetricsF header(PrintFont(HeaderPoints), &device_);
        const QFontMetricsF footer(PrintFont(FooterPoints), &device_);
        const QFontMetricsF body(bodyFont_, &device_);
        // Every line and table row advances by the body font's line spacing. The body runs from
        // two header line spacings below the top to two footer line spacings above the bottom.
        lineHeight_ = body.lineSpacing();
        bodyTop_ = page_.top() + header.lineSpacing() * 2;
        bodyBottom_ = page_.bottom() - footer.lineSpacing() * 2;
        StartPage();
    }

    void Line(const QString& text)
    {
        NeedRoom();
        painter_.setFont(bodyFont_);
        // Drawing at a point places the baseline there, so the ascent is added to keep the tops of
        // the glyphs at y_.
        painter_.drawText(QPointF(page_.left(), y_ + ascent()), text);
        y_ += lineHeight_;
    }

    void Row(const TableRow& row)
    {
        NeedRoom();
        const double dpi = device_.logicalDpiX();
        // Twips become device units through the horizontal logical DPI. At 96 DPI the label column
        // is 3250 / 1440 * 96 ≈ 216.7 wide and the value column 400.
        const double labelWidth = TableLabelTwips / 1440.0 * dpi;
        const double valueWidth = TableValueTwips / 1440.0 * dpi;
        painter_.setFont(bodyFont_);
        painter_.drawText(QRectF(page_.left(), y_, labelWidth, lineHeight_), Qt::AlignLeft | Qt::AlignVCenter,
                          row.label);
        painter_.drawText(QRectF(page_.left() + labelWidth, y_, valueWidth, lineHeight_),
                          Qt::AlignLeft | Qt::AlignVCenter, row.value);
        y_ += lineHeight_;
    }

    bool Failed() const { return failed_; }

private:
    double ascent() const { return QFontMetricsF(bodyFont_, &device_).ascent(); }

    void NeedRoom()
    {
        // A line fits while its bottom stays at or above bodyBottom_; otherwise a new page is
        // started first.
        if (y_ + lineHeight_ <= bodyBottom_)
            return;
        // A refused page is only recorded and drawing goes on; RenderPrintDocument reports it
        // through Failed().
        if (!device_.newPage())
            failed_ = true;
        StartPage();
    }

    void StartPage()
    {
        // The constructor calls this once for the first page, so page numbers start at 1.
        ++pageNumber_;
        const QFont headerFont = PrintFont(HeaderPoints);
        painter_.setFont(headerFont);
        painter_.drawText(QRectF(page_.left(), page_.top(), page_.width(), bodyTop_ - page_.top()),
                          Qt::AlignHCenter | Qt::AlignTop, document_.headerText);

        // "Page " and the number in bold, centred together.
        const QFont footerFont = PrintFont(FooterPoints);
        const QFont numberFont = PrintFont(FooterPoints, true);
        const QString number = QString::number(pageNumber_);
        const double textWidth = QFontMetricsF(footerFont, &device_).horizontalAdvance(document_.footerText);
        const double numberWidth = QFontMetricsF(numberFont, &device_).horizontalAdvance(number);
        // The footer text and the bold number are measured separately and centred as one run. The
        // number starts where the text's advance ends.
        const double left = page_.left() + (page_.width() - textWidth - numberWidth) / 2;
        // Putting the baseline one descent above the page bottom keeps descenders inside the page.
        const double baseline = page_.bottom() - QFontMetricsF(footerFont, &device_).descent();
        painter_.setFont(footerFont);
        painter_.drawText(QPointF(left, baseline), document_.footerText);
        painter_.setFont(numberFont);
        painter_.drawText(QPointF(left + textWidth, baseline), number);
        y_ = bodyTop_;
    }

    QPainter& painter_;
    QPagedPaintDevice& device_;
    const PrintDocument& document_;
    QRectF page_;
    QFont bodyFont_;
    double lineHeight_ = 0;
    double bodyTop_ = 0;
    double bodyBottom_ = 0;
    double y_ = 0;
    int pageNumber_ = 0;
    bool failed_ = false;
};

} // namespace

QString PrintedVersion(const std::array<QString, 4>& buildInfo)
{
    return VersionPart(buildInfo[0], "#0") + u'.' + VersionPart(buildInfo[1], "00") + u'.' +
           VersionPart(buildInfo[2], "00");
}

std::vector<TableRow> HeaderTable(const PrintOutState& printState, const std::array<QString, 4>& buildInfo,
                                  const QDateTime& now, const QLocale& locale)
{
    // The serial number (index 1) never appears in this table. The Title and Comments rows are
    // added only when PrintUserInfoGiven is set.
    std::vector<TableRow> rows{
        {QStringLiteral("PARVEN Version:"), PrintedVersion(buildInfo)},
        {QStringLiteral("Date:"), locale.toString(now.date(), QLocale::LongFormat).trimmed()},
        {QStringLiteral("Time:"), locale.toString(now.time(), QLocale::LongFormat).trimmed()},
    };
    if (printState.PrintUserInfoGiven) {
        rows.push_back({QStringLiteral("Title:"), printState.PrintUserInfo[0].trimmed()});
        rows.push_back({QStringLiteral("Comments:"), printState.PrintUserInfo[2].trimmed()});
    }
    return rows;
}

PrintDocument BuildPrintDocument(const tarn::link::LinkState& state, const PrintOutState& printState,
                                 const std::array<QString, 4>& buildInfo, const QDateTime& now, const QLocale& locale)
{
    PrintDocument document;
    document.headerText = PageHeaderText;
    document.footerText = PageFooterText;
    document.linesBeforeTable = {QString()};
    document.table = HeaderTable(printState, buildInfo, now, locale);
    // The settings are read from state here, so the document stays as built until
    // BuildPrintDocument is called again.
    document.bodyLines = QStringList{QString(), QString()} + PrintCurrentSettings(state);
    return document;
}

bool RenderPrintDocument(QPagedPaintDevice& device, const PrintDocument& document)
{
    QPainter painter;
    // If the painter cannot begin, nothing has been drawn and false comes back at once.
    if (!painter.begin(&device))
        return false;
    PageWriter writer(painter, device, document);
    for (const QString& line : document.linesBeforeTable)
        writer.Line(line);
    for (const TableRow& row : document.table)
        writer.Row(row);
    for (const QString& line : document.bodyLines)
        writer.Line(line);
    const bool ended = painter.end();
    return ended && !writer.Failed();
}

} // namespace tarn::screens::printout
