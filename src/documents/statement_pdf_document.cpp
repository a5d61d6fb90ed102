/*
 * Turns statement rows and transactions into a paged report, for a client or for the accountant's
 * own account, and draws it on a PageCanvas. The constructor merges both inputs into m_lines and
 * fills m_reportData, and the layout methods read these two along with m_input. Page one holds the
 * header, report facts, optional date range and currency summary; the table of lines follows from
 * page two. Footers show the page total, so the table is measured before anything is painted, and
 * the measured table is kept for drawing. toPdf() runs the whole path: create a writer, set the
 * title, render, return the bytes.
 */
#include "documents/statement_pdf_document.h"

#include "documents/pdf/pdf_document_writer.h"
#include "documents/pdf/pdf_file_save_service.h"
#include "l10n/app_localizations.h"
#include "l10n/report_localizations.h"
#include "utils/afghan_calendar.h"

#include <utility>

namespace {

const QColor kLightGreyBorder(0xE0, 0xE0, 0xE0);
const QColor kLightGreyFill(0xF5, 0xF5, 0xF5);
const QColor kLightBlueBorder(0x90, 0xCA, 0xF9);
const QColor kLightBlueFill(0xE3, 0xF2, 0xFD);
const QColor kBlue(0x21, 0x96, 0xF3);
const QColor kGrey(0x9E, 0x9E, 0x9E);
const QColor kHeaderFill(0xEE, 0xEE, 0xEE);
// Row fill in the transactions table for a line that is not confirmed; confirmed rows are white.
const QColor kPendingFill(0xFF, 0xF3, 0xE0);
// kPaid and kReceived colour the withdrawal and deposit cells of the table, while the kSummary
// colours belong to the currency boxes on page one.
const QColor kPaid(0xB4, 0x23, 0x18);
const QColor kReceived(0x06, 0x76, 0x47);
const QColor kSummaryGreen(0x10, 0xB9, 0x81);
const QColor kSummaryRed(0xEF, 0x44, 0x44);
const QColor kSummaryBlue(0x1E, 0x3A, 0x8A);
const QColor kCommissionPurple(0x8B, 0x5C, 0xF6);

// Gives the boxes of page one one shared look: equal padding on the four sides and a corner radius
// of 5. Passing std::nullopt as the fill leaves the style without one, as the summary boxes do.
BoxElement::Style boxStyle(double padding, QColor border, std::optional<QColor> fill, bool expand)
{
    BoxElement::Style style;
    style.padding = QMarginsF(padding, padding, padding, padding);
    style.border = border;
    style.fill = fill;
    style.radius = 5;
    style.expand = expand;
    return style;
}

// A table column before layout. The weight is relative to the other columns' weights, so changing
// one shifts the share of the rest.
struct Column
{
    QString header;
    double weight;
};

} // namespace

// m_kit must be ready before the body runs, because the display name and the default period label
// come from it. m_reportData is filled here once; the const layout methods only read it.
StatementPdfDocument::StatementPdfDocument(StatementPdfKind kind, const QString &languageOrLocale,
                                           StatementPdfInput input, PdfPageFormat format)
    : m_kind(kind)
    , m_kit(languageOrLocale)
    , m_input(std::move(input))
    , m_format(format)
{
    m_lines.reserve(m_input.rows.size() + m_input.transactions.size());
    // Rows go in before transactions, and the table numbers its lines in this order.
    for (const StatementRow &row : std::as_const(m_input.rows))
        m_lines.append(StatementPdfLine::of(row));
    for (const Transaction &transaction : std::as_const(m_input.transactions))
        m_lines.append(StatementPdfLine::of(transaction));
    const PdfStatementValues &values = m_kit.values();
    const QString today = PdfStatementValues::currentPersianDate();
    int confirmed = 0;
    for (const StatementPdfLine &line : std::as_const(m_lines))
        confirmed += line.confirmed;
    // Whatever is not confirmed counts as pending, so the two counts add up to m_lines.size(): 5
    // lines with 3 confirmed give 3 and 2.
    const int pending = int(m_lines.size()) - confirmed;
    QVariantMap &data = m_reportData;
    data.insert(QStringLiteral("accountant_name"), m_input.accountantName);
    data.insert(QStringLiteral("shop_name"), m_input.shopName);
    data.insert(QStringLiteral("accountant_phone"), m_input.accountantPhone);
    data.insert(QStringLiteral("accountant_address"), m_input.accountantAddress);
    // Today's date replaces a missing bound in the report data only. m_input keeps the empty
    // optional, which compact() and periodRangeText() test to tell an open range from a closed
    // one.
    data.insert(QStringLiteral("start_date"), m_input.startDate.value_or(today));
    data.insert(QStringLiteral("end_date"), m_input.endDate.value_or(today));
    // The totals and the table read the same rows.
    data.insert(QStringLiteral("summary_data"),
                PdfStatementValues::calculateSummaryFromTransactions(m_lines));
    // Holds the confirmed lines alone, so it can be lower than the last row number in the table,
    // which also counts pending lines.
    data.insert(QStringLiteral("total_transactions"), confirmed);
    data.insert(QStringLiteral("total_pending"), pending);
    data.insert(QStringLiteral("report_date"), today);
    if (isClient()) {
        // Looked up first because both the father name entry and the combined display name need
        // it.
        const QString father = findClientFatherName();
        data.insert(QStringLiteral("client_name"), m_input.clientName);
        data.insert(QStringLiteral("client_father_name"), father);
        data.insert(QStringLiteral("client_display_name"),
                    values.nameWithFatherName(m_input.clientName, father));
        data.insert(QStringLiteral("client_phone"), m_input.clientPhone.value_or(QString()));
        // A label supplied by the caller wins; otherwise the wording for the whole period is
        // picked in the document's language, in the order English, Dari, Pashto.
        data.insert(QStringLiteral("period_scope"),
                    m_input.periodScopeLabel.value_or(m_kit.locale().pick(
                        QStringLiteral("All periods"), QStringLiteral("همه دوره‌ها"),
                        QStringLiteral("ټولې دورې"))));
    } else {
        // This kind has no default wording: without a label the scope stays empty and the header
        // prints its prefix alone.
        data.insert(QStringLiteral("period_scope"), m_input.periodScopeLabel.value_or(QString()));
    }
}

// The order of the list is the order of preference: the name given with the statement first, then
// the names from the profile. A missing statement name enters as an empty string, which the search
// for the first non-empty text passes over.
QString StatementPdfDocument::findClientFatherName() const
{
    return m_kit.values().firstNonEmptyText(QStringList{m_input.clientFatherName.value_or(QString())}
                                            + m_input.profileFatherNames);
}

// Used for the sender column of the account statement; the client statement prints the bare sender
// name.
QString StatementPdfDocument::senderWithFather(const StatementPdfLine &line) const
{
    const PdfStatementValues &values = m_kit.values();
    return values.nameWithFatherName(line.senderName, values.firstNonEmptyText({line.senderFatherName}));
}

// Tighter spacing applies only when both dates are set, since the date range box then takes extra
// room on page one. One date alone keeps the wider spacing and shows no such box.
bool StatementPdfDocument::compact() const
{
    return m_input.startDate.has_value() && m_input.endDate.has_value();
}

QString StatementPdfDocument::periodRangeText() const
{
    // As the report screen names its range: each date as day, solar month name and year in
    // Persian digits, joined by the words of the document's language.
    const auto withMonth = [](const QString &solar) {
        // Digits are made Latin first so that toInt() can read them. "1403/05/12" splits into
        // 1403, 5 and 12 and comes back as the day, the name of month 5 and the year, with both
        // numbers in Persian digits. value() gives an empty string past the end of the list, so a
        // short date fails the parse instead of indexing out of range.
        const QStringList parts = PdfStatementValues::toLatinDigits(solar.trimmed()).split(QLatin1Char('/'));
        bool yearOk = false, monthOk = false, dayOk = false;
        const int year = parts.value(0).toInt(&yearOk);
        const int month = parts.value(1).toInt(&monthOk);
        const int day = parts.value(2).toInt(&dayOk);
        // Text that is not three whole numbers, or whose month is outside 1 to 12, is returned
        // exactly as it came in. The day is only required to be a number.
        if (parts.size() != 3 || !yearOk || !monthOk || !dayOk || month < 1 || month > 12)
            return solar;
        // The month name is asked for in "fa" whatever the document's language; only the joining
        // words from the localizations below change with it.
        return AfghanCalendar::convertToPersianNumbers(QString::number(day)) + QLatin1Char(' ')
               + AfghanCalendar::solarMonthName(month, QStringLiteral("fa")) + QLatin1Char(' ')
               + AfghanCalendar::convertToPersianNumbers(QString::number(year));
    };
    const ReportLocalizations texts =
        AppLocalizations::forLocaleName(m_kit.locale().pick(QStringLiteral("en"), QStringLiteral("fa"),
                                                            QStringLiteral("ps")))
            .report();
    const std::optional<QString> &start = m_input.startDate;
    const std::optional<QString> &end = m_input.endDate;
    // Both bounds are tested first; otherwise a closed range would be caught by the start-only
    // case and lose its end.
    if (start && end)
        return texts.reportBetween(withMonth(*start), withMonth(*end));
    if (start)
        return texts.reportFrom(withMonth(*start));
    if (end)
        return texts.reportUntil(withMonth(*end));
    return texts.reportAllDates();
}

// Built with full set for page one and without it for the table pages. The table pages call it
// both while counting and while drawing, so its height must come out the same in both passes or
// the page total in the footers would no longer match.
PageElementPtr StatementPdfDocument::header(bool full) const
{
    const bool rtl = m_kit.rightToLeft();
    // Every part keeps to its column: names wrap there, three lines at most, then "…".
    PdfDocumentKit::TextOptions name;
    name.maximumLines = 3;
    PdfDocumentKit::TextOptions oneLine;
    oneLine.maximumLines = 1;
    PdfDocumentKit::TextOptions latin;
    // For phone numbers: kept on one line and forced left to right, so the digit groups hold their
    // order inside a right-to-left page.
    latin.softWrap = false;
    latin.direction = PdfTextDirection::LeftToRight;
    PdfDocumentKit::TextOptions endName = name;
    endName.align = PdfTextAlign::End;
    PdfDocumentKit::TextOptions endLines = endName;
    endLines.maximumLines = 2;

    auto start = std::make_unique<ColumnElement>(rtl, CrossAxisAlign::Start);
    start->add(m_kit.label(QStringLiteral("صراف: ") + m_input.accountantName, 9, name));
    start->add(m_kit.label(m_input.accountantAddress, 8, oneLine));
    start->add(m_kit.text(PdfStatementValues::toLatinDigits(m_input.accountantPhone), 8, latin));

    PdfDocumentKit::TextOptions title;
    title.bold = true;
    title.align = PdfTextAlign::Center;
    title.maximumLines = 3;
    // Page one shows the shop name here in large type. Later pages show the list title instead,
    // and the account statement then moves the shop name into the end column.
    PageElementPtr middle;
    if (full)
        middle = m_kit.label(m_input.shopName, 20, title);
    else
        middle = m_kit.label(isClient() ? QStringLiteral("لیست معاملات")
                                        : QStringLiteral("لیست معاملات حساب صراف"),
                             16, title);

    // The constructor sets period_scope for both kinds, so the lookup finds an entry even when its
    // text is empty.
    const QString period = QStringLiteral("دامنه: ")
                           + m_reportData.value(QStringLiteral("period_scope")).toString();
    auto end = std::make_unique<ColumnElement>(rtl, CrossAxisAlign::End);
    if (isClient()) {
        end->add(m_kit.label(QStringLiteral("مشتری: ")
                                 + m_reportData.value(QStringLiteral("client_display_name")).toString(),
                             9, endName));
        PdfDocumentKit::TextOptions noWrap;
        noWrap.softWrap = false;
        // Label and number are separate elements because they need different directions; as one
        // text they would share a single direction.
        auto phone = std::make_unique<RowElement>(rtl, MainAxisAlign::Start, CrossAxisAlign::Center, 3);
        phone->add(m_kit.label(QStringLiteral("تلفن:"), 8, noWrap));
        phone->add(m_kit.text(PdfStatementValues::toLatinDigits(m_input.clientPhone.value_or(QString())),
                              8, latin));
        end->add(std::move(phone));
    } else {
        end->add(full ? m_kit.label(QStringLiteral("گزارش حساب صراف"), 9, endName)
                      : m_kit.label(m_input.shopName, 9, endName));
        // The report's date range in the words of the report screen, not a bare date.
        end->add(m_kit.text(periodRangeText(), 8, endLines));
    }
    end->add(m_kit.label(period, 8, endLines));

    auto column = std::make_unique<ColumnElement>(rtl, CrossAxisAlign::Stretch);
    // The three columns are handed over here, so start, middle and end are null afterwards and
    // cannot be added to.
    column->add(std::make_unique<HeaderRowElement>(rtl, std::move(start), std::move(middle),
                                                   std::move(end), CrossAxisAlign::Center));
    if (full) {
        column->addGap(6);
        column->add(std::make_unique<DividerElement>(2, QColor(0x42, 0x42, 0x42), 2));
    } else {
        column->addGap(10);
    }
    return column;
}

// The compact parameter hides the method of the same name inside this body; firstPageContent()
// passes in the method's result.
PageElementPtr StatementPdfDocument::reportInfo(bool compact) const
{
    const bool rtl = m_kit.rightToLeft();
    const PdfStatementValues &values = m_kit.values();
    // Pairs a caption with its value in a row of its own, so the SpaceBetween row below spreads
    // three pairs rather than six loose texts.
    auto item = [&](const QString &labelText, const QString &value) {
        auto row = std::make_unique<RowElement>(rtl, MainAxisAlign::Start, CrossAxisAlign::Center, 3);
        row->add(m_kit.label(labelText, 10));
        row->add(m_kit.plain(value, 10));
        return row;
    };
    auto row = std::make_unique<RowElement>(rtl, MainAxisAlign::SpaceBetween, CrossAxisAlign::Center);
    row->add(item(QStringLiteral("تاریخ تولید گزارش:"),
                  m_reportData.value(QStringLiteral("report_date")).toString()));
    row->add(item(QStringLiteral("تعداد کل معاملات:"),
                  values.documentNumber(m_reportData.value(QStringLiteral("total_transactions")).toLongLong())));
    row->add(item(QStringLiteral("معاملات در انتظار:"),
                  values.documentNumber(m_reportData.value(QStringLiteral("total_pending")).toLongLong())));
    return std::make_unique<BoxElement>(std::move(row),
                                        boxStyle(compact ? 5 : 8, kLightGreyBorder, kLightGreyFill, true));
}

// firstPageContent() adds this box only when both dates are set, so the empty fallbacks below are
// not reached from there. The dates appear as they were entered, unlike the month names of
// periodRangeText().
PageElementPtr StatementPdfDocument::dateRangeInfo(bool compact) const
{
    const bool rtl = m_kit.rightToLeft();
    PdfDocumentKit::TextOptions boldText;
    boldText.bold = true;
    auto row = std::make_unique<RowElement>(rtl, MainAxisAlign::Center, CrossAxisAlign::Center);
    row->add(m_kit.label(QStringLiteral("بازه زمانی: "), 10, boldText));
    row->add(std::make_unique<GapElement>(4, 0));
    row->add(m_kit.label(QStringLiteral("از تاریخ"), 10));
    row->add(std::make_unique<GapElement>(4, 0));
    row->add(m_kit.plain(m_input.startDate.value_or(QString()), 10));
    row->add(std::make_unique<GapElement>(6, 0));
    row->add(m_kit.label(QStringLiteral("تا تاریخ"), 10));
    row->add(std::make_unique<GapElement>(4, 0));
    row->add(m_kit.plain(m_input.endDate.value_or(QString()), 10));
    return std::make_unique<BoxElement>(std::move(row),
                                        boxStyle(compact ? 4 : 8, kLightBlueBorder, kLightBlueFill, true));
}

// Draws one currency box. The key is the suffix of the summary entries: "rial" reads
// total_deposits_rial, total_withdrawals_rial and net_rial. It must match the names
// calculateSummaryFromTransactions() writes, because a missing entry reads as 0 without any error.
PageElementPtr StatementPdfDocument::currencySummary(const QString &dariCurrency, const QString &key,
                                                     bool compact, bool withCommission,
                                                     bool extraRow) const
{
    const bool rtl = m_kit.rightToLeft();
    const QVariantMap summary = m_reportData.value(QStringLiteral("summary_data")).toMap();
    const auto line = [&](const QString &labelText, QColor color, double amount) {
        auto row = std::make_unique<RowElement>(rtl, MainAxisAlign::SpaceBetween, CrossAxisAlign::Center, 4);
        row->add(m_kit.label(labelText, 10));
        row->add(m_kit.plain(m_kit.values().formatAmount(amount), 10, color));
        return row;
    };
    const double deposits = summary.value(QStringLiteral("total_deposits_") + key).toDouble();
    const double withdrawals = summary.value(QStringLiteral("total_withdrawals_") + key).toDouble();
    const double net = summary.value(QStringLiteral("net_") + key).toDouble();
    PdfDocumentKit::TextOptions boldText;
    boldText.bold = true;
    boldText.align = PdfTextAlign::Center;
    auto column = std::make_unique<ColumnElement>(rtl, CrossAxisAlign::Stretch);
    column->add(std::make_unique<AlignElement>(m_kit.label(dariCurrency, 13.6, boldText),
                                               MainAxisAlign::Center, rtl));
    column->addGap(3);
    if (isClient()) {
        column->add(line(QStringLiteral("جمع کل واریز شده"), kSummaryGreen, deposits));
        column->add(line(QStringLiteral("جمع کل برداشت شده"), kSummaryRed, withdrawals));
    } else {
        column->add(line(QStringLiteral("جمع کل واریز شده‌ها"), kSummaryGreen, deposits));
        column->add(line(QStringLiteral("جمع کل برداشتی‌ها"), kSummaryRed, withdrawals));
        // The commission entry has a fixed afghani key that ignores the key parameter, so only the
        // afghani box may ask for this line. The client statement leaves it out.
        if (withCommission)
            column->add(line(QStringLiteral("جمع کمیسیون"), kCommissionPurple,
                             summary.value(QStringLiteral("total_commission_afghani")).toDouble()));
        // Adds height to the rial box, which stands beside the afghani box with its additional
        // commission line. If that line's size changes, these gaps need to change with it.
        if (extraRow)
            column->addGap(compact ? 13 : 16);
    }
    // Only a net below zero turns red; a balance of exactly 0 is blue like a positive one.
    column->add(line(QStringLiteral("موجودی خالص"), net < 0 ? kSummaryRed : kSummaryBlue, net));
    return std::make_unique<BoxElement>(std::move(column),
                                        boxStyle(compact ? 6 : 7.6, kGrey, std::nullopt, true));
}

PageElementPtr StatementPdfDocument::summarySection(bool compact) const
{
    const bool rtl = m_kit.rightToLeft();
    const double gap = compact ? 4 : 6;
    // Ties the two account-only extras to their currencies: the commission line to afghani, the
    // balancing gap to rial.
    const auto box = [&](const QString &dari, const QString &key) {
        return currencySummary(dari, key, compact, key == QLatin1String("afghani"),
                               key == QLatin1String("rial"));
    };
    auto first = std::make_unique<ColumnElement>(rtl, CrossAxisAlign::Stretch);
    first->add(box(QStringLiteral("تومان بانکی"), QStringLiteral("rial")));
    first->addGap(gap);
    first->add(box(QStringLiteral("تومان چک"), QStringLiteral("cheque_toman")));
    first->addGap(gap);
    auto second = std::make_unique<ColumnElement>(rtl, CrossAxisAlign::Stretch);
    second->add(box(QStringLiteral("افغانی"), QStringLiteral("afghani")));
    second->addGap(gap);
    second->add(box(QStringLiteral("کلدار"), QStringLiteral("kaldar")));
    second->addGap(gap);
    second->add(box(QStringLiteral("یورو"), QStringLiteral("euro")));
    auto third = std::make_unique<ColumnElement>(rtl, CrossAxisAlign::Stretch);
    third->add(box(QStringLiteral("دالر"), QStringLiteral("dollar")));
    third->addGap(gap);
    third->add(box(QStringLiteral("لیر"), QStringLiteral("lira")));

    auto row = std::make_unique<RowElement>(rtl, MainAxisAlign::Start, CrossAxisAlign::Start, 8);
    // Equal weights give the three columns the same width, although they hold two, three and two
    // boxes.
    row->add(std::move(first), 1);
    row->add(std::move(second), 1);
    row->add(std::move(third), 1);

    PdfDocumentKit::TextOptions title;
    title.bold = true;
    auto column = std::make_unique<ColumnElement>(rtl, CrossAxisAlign::Stretch);
    column->add(std::make_unique<AlignElement>(
        m_kit.label(isClient() ? QStringLiteral("خلاصه مالی") : QStringLiteral("خلاصه مالی حساب صراف"),
                    15.6, title),
        MainAxisAlign::Center, rtl));
    column->addGap(gap);
    column->add(std::move(row));
    return std::make_unique<BoxElement>(std::move(column),
                                        boxStyle(compact ? 6 : 8, kBlue, std::nullopt, true));
}

// Builds a fresh table from m_lines. The client layout has 10 columns and the account layout 11,
// and the cells below must be pushed in exactly the order of these headers.
std::unique_ptr<TableElement> StatementPdfDocument::transactionsTable() const
{
    const PdfStatementValues &values = m_kit.values();
    const bool landscape = m_format.isLandscape();
    QList<Column> columns;
    if (isClient()) {
        columns = {{QStringLiteral("یادداشت"), 1.7},     {QStringLiteral("وضعیت"), 1.1},
                   {QStringLiteral("تلفن گیرنده"), 1.3}, {QStringLiteral("مبلغ گیرنده"), 1.95},
                   {QStringLiteral("گیرنده"), 1.8},      {QStringLiteral("برداشت"), 1.95},
                   {QStringLiteral("رسید"), 1.95},       {QStringLiteral("فرستنده"), 1.9},
                   {QStringLiteral("تاریخ"), 1.25},      {QStringLiteral("ردیف"), 0.8}};
    } else {
        // Commission is the second column here, and the amount columns weigh 2.15 instead of 1.95.
        // The weights total 17.05 against 15.7, so by weight alone an amount column gets about
        // 12.6% of the width here and 12.4% in the client table.
        columns = {{QStringLiteral("یادداشت"), 1.7},     {QStringLiteral("کمیشن"), 0.75},
                   {QStringLiteral("وضعیت"), 1.1},       {QStringLiteral("تلفن گیرنده"), 1.3},
                   {QStringLiteral("مبلغ گیرنده"), 2.15}, {QStringLiteral("گیرنده"), 1.8},
                   {QStringLiteral("برداشت"), 2.15},     {QStringLiteral("واریز"), 2.15},
                   {QStringLiteral("فرستنده"), 1.9},     {QStringLiteral("تاریخ"), 1.25},
                   {QStringLiteral("ردیف"), 0.8}};
    }
    // These lists and the header cells run in parallel, one entry per column in the same order.
    QList<double> weights;
    QList<double> leastWidths;
    std::vector<PageElementPtr> header;
    for (const Column &column : std::as_const(columns)) {
        weights.append(column.weight);
        leastWidths.append(m_kit.tableHeaderLeastWidth(column.header));
        header.push_back(m_kit.tableHeaderCell(column.header));
    }
    auto table = std::make_unique<TableElement>(weights, kGrey, 1);
    table->setHeader(std::move(header), kHeaderFill);
    // Weights alone could make a narrow column slimmer than its own caption, so each column also
    // gets a least width taken from its header text.
    table->setMinimumColumnWidths(leastWidths);
    qint64 number = 0;
    for (const StatementPdfLine &line : std::as_const(m_lines)) {
        const bool withdrawal = PdfStatementValues::isWithdrawalTransaction(line.type);
        // Withdrawal is decided first, so a type that matches both tests counts as a withdrawal
        // and at most one flag is true.
        const bool deposit = !withdrawal && PdfStatementValues::isDepositTransaction(line.type);
        std::vector<PageElementPtr> cells;
        cells.push_back(m_kit.tableCell(line.note));
        // Must follow the same condition as the commission header above; otherwise the later cells
        // would slide under the wrong captions.
        if (!isClient())
            cells.push_back(m_kit.tableCell(values.formatAmount(line.commission)));
        cells.push_back(m_kit.tableCell(line.confirmed ? StatementRow::confirmedText()
                                                       : StatementRow::pendingText()));
        cells.push_back(m_kit.tableCell(line.receiverPhone));
        cells.push_back(m_kit.amountCell(line.receiverAmount, line.receiverCurrency, landscape));
        cells.push_back(m_kit.tableCell(values.receiverText(line)));
        // Both amount columns receive the same sender amount and currency; the withdrawal and
        // deposit flags are what tell them apart.
        cells.push_back(m_kit.amountCell(line.senderAmount, line.senderCurrency, landscape,
                                         withdrawal, kPaid));
        cells.push_back(m_kit.amountCell(line.senderAmount, line.senderCurrency, landscape,
                                         deposit, kReceived));
        cells.push_back(m_kit.tableCell(isClient() ? line.senderName : senderWithFather(line)));
        cells.push_back(m_kit.tableCell(values.tableDate(line.dates)));
        // The increment comes first, so numbering starts at 1, and pending lines are numbered
        // along with confirmed ones.
        cells.push_back(m_kit.tableCell(values.documentNumber(++number)));
        table->addRow(std::move(cells), line.confirmed ? QColor(Qt::white) : kPendingFill);
    }
    return table;
}

// Stacks the blocks of page one from top to bottom. The spacing choice is read once and passed
// down, so the blocks agree on it.
PageElementPtr StatementPdfDocument::firstPageContent() const
{
    const bool compactSpacing = compact();
    auto column = std::make_unique<ColumnElement>(m_kit.rightToLeft(), CrossAxisAlign::Stretch);
    column->add(header(true));
    column->addGap(compactSpacing ? 4 : 8);
    column->add(reportInfo(compactSpacing));
    column->addGap(compactSpacing ? 3 : 6);
    if (compactSpacing) {
        column->add(dateRangeInfo(true));
        column->addGap(3);
    }
    column->add(summarySection(compactSpacing));
    return column;
}

// Returns how many pages the table fills, without page one. The result is cached, so later calls
// neither build nor lay out a table again.
int StatementPdfDocument::measureTransactionPageCount()
{
    if (m_tablePages)
        return *m_tablePages;
    // With no lines the table is skipped altogether, and render() then produces a single page.
    if (m_lines.isEmpty()) {
        m_tablePages = 0;
        return 0;
    }
    // The footers must show the total, known only once the table is laid out: a layout pass
    // with a placeholder total counts the pages, and the table it measured is the one drawn.
    PagedSection section(PdfDocumentKit::pageMargins(), [this](int) { return header(false); },
                         [this](int page) { return m_kit.footer(page, 999); });
    // Stored in the member so that render() can draw the very table that was counted.
    m_measuredTable = transactionsTable();
    // Numbering starts at 2 because the summary page comes first. The count uses the size from
    // m_format while render() takes the canvas size, so the two must agree, as they do in toPdf().
    m_tablePages =
        section.countPages(QSizeF(m_format.width, m_format.height), *m_measuredTable, 2);
    return *m_tablePages;
}

// Expects a canvas whose current page is still empty, and returns the number of pages drawn.
// Counting has to come first because the footer of page one already shows the total: 3 table pages
// give a total of 4.
int StatementPdfDocument::render(PageCanvas &canvas)
{
    const int tablePages = measureTransactionPageCount();
    const int total = tablePages + 1;
    const QMarginsF margins = PdfDocumentKit::pageMargins();
    const QSizeF page = canvas.pageSize();
    const double width = page.width() - margins.left() - margins.right();

    PageElementPtr footer = m_kit.footer(1, total);
    // The footer is laid out before it is painted because its height sets its position: page
    // height less the bottom margin less the footer's own height.
    const QSizeF footerSize = footer->layout(BoxConstraints::loose(width, BoxConstraints::infinity));
    footer->paint(canvas, QPointF(margins.left(), page.height() - margins.bottom() - footerSize.height()));
    PageElementPtr content = firstPageContent();
    // Unbounded height lets the blocks take their natural size. This content is painted in one
    // piece, not divided over pages as the table is.
    content->layout(BoxConstraints::loose(width, BoxConstraints::infinity));
    content->paint(canvas, QPointF(margins.left(), margins.top()));
    if (tablePages == 0)
        return 1;

    // The summary has used the current page, so a new one is opened before the section starts
    // drawing.
    canvas.newPage();
    PagedSection section(margins, [this](int) { return header(false); },
                         [this, total](int number) { return m_kit.footer(number, total); });
    // The exchange moves the counted table out and leaves null behind. A second render() on the
    // same document therefore builds a new table, while the page count still comes from the cache.
    std::unique_ptr<TableElement> table =
        m_measuredTable ? std::exchange(m_measuredTable, nullptr) : transactionsTable();
    return 1 + section.render(canvas, *table, 2);
}

QByteArray StatementPdfDocument::toPdf()
{
    // Same size as the one used for counting, which keeps the footer totals in step with the pages
    // drawn.
    PdfDocumentWriter writer(QSizeF(m_format.width, m_format.height));
    writer.setTitle(fileName());
    render(writer);
    return writer.toPdf();
}

// Also serves as the PDF title. The date is that of the day of export, not of the period, so two
// statements for one client made on the same day get the same name.
QString StatementPdfDocument::fileName() const
{
    const PdfStatementValues &values = m_kit.values();
    QString date = PdfStatementValues::currentPersianDate();
    // A slash would separate folders in a path, so 1403/05/12 becomes 1403-05-12.
    date.replace(QLatin1Char('/'), QLatin1Char('-'));
    const QString subject = isClient() ? values.fixText(m_input.clientName)
                                       : QStringLiteral("حساب صراف");
    // The cleaning runs over the complete name, since the client's name is free text and may hold
    // characters a file name cannot.
    return PdfFileSaveService::safeFileName(QStringLiteral("گزارش ") + subject + QLatin1Char(' ')
                                            + date + QStringLiteral(".pdf"));
}
