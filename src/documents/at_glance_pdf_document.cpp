/*
 * Lays out the client balances as a paged table and paints it on a canvas or into PDF bytes.
 * render() runs the layout twice: measurePages() finds the page total on a counting canvas, then
 * the second pass paints with that total in the footer. The balance and status cells of a row both
 * draw on shownBalances(), so their lines come in the same order. Cells are assembled in reading
 * order and reversed for right-to-left languages.
 */
#include "documents/at_glance_pdf_document.h"

#include "documents/pdf/pdf_document_writer.h"
#include "documents/pdf/pdf_file_save_service.h"

#include <cmath>

namespace {

// A positive balance is a creditor's and green, a negative one a debtor's and red; grey marks a
// client with nothing outstanding.
const QColor kCreditor(56, 142, 60);
const QColor kDebtor(211, 47, 47);
const QColor kSettled(117, 117, 117);
const QColor kHeaderFill(238, 238, 238);
const QMarginsF kMargins(32, 34, 32, 28);

// Ties a currency's label to the getter that reads its balance, so the order of the table below is
// the order of the lines in the cells.
struct CurrencyColumn
{
    const char *dari;
    double (ClientBalanceEntry::*balance)() const;
};

// Bank toman first, kaldar before dollar, in every cell.
const CurrencyColumn kCurrencies[] = {
    {"تومان بانکی", &ClientBalanceEntry::rial},  {"تومان چک", &ClientBalanceEntry::chequeToman},
    {"افغانی", &ClientBalanceEntry::afghani},     {"کلدار", &ClientBalanceEntry::kaldar},
    {"دالر", &ClientBalanceEntry::dollar},        {"یورو", &ClientBalanceEntry::euro},
    {"لیر", &ClientBalanceEntry::lira},
};

struct Balance
{
    QString dari;
    double value;
};

// The non-zero balances; one that is not a number counts as settled.
QList<Balance> shownBalances(const ClientBalanceEntry &entry)
{
    QList<Balance> balances;
    for (const CurrencyColumn &column : kCurrencies) {
        const double value = (entry.*column.balance)();
        // NaN and infinities fail the first test and drop out just as zero does; negative values
        // stay, since their sign decides debtor or creditor later.
        if (std::isfinite(value) && value != 0)
            balances.append({QString::fromUtf8(column.dari), value});
    }
    return balances;
}

} // namespace

// The date is taken once here, so the page headers and the file name agree even when the document
// is rendered after midnight.
AtGlancePdfDocument::AtGlancePdfDocument(const QString &languageOrLocale, AtGlancePdfInput input,
                                         PdfPageFormat format)
    : m_kit(languageOrLocale)
    , m_input(std::move(input))
    , m_format(format)
    , m_today(PdfStatementValues::currentPersianDate())
{
}

QString AtGlancePdfDocument::formatAmount(double value) const
{
    return m_kit.values().formatAmount(value);
}

PageElementPtr AtGlancePdfDocument::header() const
{
    const bool rtl = m_kit.rightToLeft();
    // Every part keeps to its column: names wrap there, three lines at most, then "…".
    PdfDocumentKit::TextOptions name;
    name.maximumLines = 3;
    auto first = std::make_unique<ColumnElement>(rtl, CrossAxisAlign::Start);
    first->add(m_kit.text(m_input.accountantName, 9, name));
    first->add(m_kit.plain(m_input.phone, 8));

    PdfDocumentKit::TextOptions title;
    title.bold = true;
    title.align = PdfTextAlign::Center;
    title.maximumLines = 2;
    // Copied from the name options to inherit the three-line limit.
    PdfDocumentKit::TextOptions shop = name;
    shop.align = PdfTextAlign::Center;
    auto middle = std::make_unique<ColumnElement>(rtl, CrossAxisAlign::Center);
    middle->add(m_kit.text(m_kit.locale().pick(QStringLiteral("At Glance"), QStringLiteral("یک نگاه"),
                                               QStringLiteral("په یوه کتنه")),
                           18, title));
    middle->addGap(2);
    middle->add(m_kit.text(m_input.shopName, 10, shop));

    PdfDocumentKit::TextOptions address = name;
    address.align = PdfTextAlign::End;
    auto last = std::make_unique<ColumnElement>(rtl, CrossAxisAlign::End);
    last->add(m_kit.plain(m_today, 9));
    last->add(m_kit.text(m_input.address, 8, address));

    auto column = std::make_unique<ColumnElement>(rtl, CrossAxisAlign::Stretch);
    column->add(std::make_unique<HeaderRowElement>(rtl, std::move(first), std::move(middle),
                                                   std::move(last), CrossAxisAlign::Start));
    column->addGap(7);
    column->add(std::make_unique<DividerElement>(1.4, QColor(0x42, 0x42, 0x42), 1.4));
    column->addGap(8); // the body starts 8 below the header
    return column;
}

PageElementPtr AtGlancePdfDocument::footer(int page, int total) const
{
    const bool rtl = m_kit.rightToLeft();
    const PdfStatementValues &values = m_kit.values();
    PdfDocumentKit::TextOptions noWrap;
    noWrap.softWrap = false;
    auto label = std::make_unique<RowElement>(rtl, MainAxisAlign::Start, CrossAxisAlign::Center, 2);
    label->add(m_kit.text(m_kit.locale().pick(QStringLiteral("Page"), QStringLiteral("صفحه"),
                                              QStringLiteral("پاڼه")),
                          8, noWrap));
    label->add(m_kit.plain(values.documentNumber(page), 8));
    label->add(m_kit.text(m_kit.locale().pick(QStringLiteral("of"), QStringLiteral("از"),
                                              QStringLiteral("له")),
                          8, noWrap));
    label->add(m_kit.plain(values.documentNumber(total), 8));
    auto contact = std::make_unique<RowElement>(rtl, MainAxisAlign::Start, CrossAxisAlign::Center, 3);
    contact->add(m_kit.text(m_kit.locale().footerContactLabel(), 9, noWrap));
    contact->add(m_kit.plain(PdfDocumentKit::footerContactPhone(), 9));
    auto row = std::make_unique<RowElement>(rtl, MainAxisAlign::SpaceBetween, CrossAxisAlign::Center);
    row->add(std::move(label));
    // The contact and the divider are the same on every page and are marked repeatable; the page
    // label changes from page to page and must stay outside.
    row->add(std::make_unique<RepeatableElement>(std::move(contact)));
    auto column = std::make_unique<ColumnElement>(rtl, CrossAxisAlign::Stretch);
    column->addGap(4);
    column->add(std::make_unique<RepeatableElement>(
        std::make_unique<DividerElement>(1, QColor(0xBD, 0xBD, 0xBD), 1)));
    column->addGap(3);
    column->add(std::move(row));
    return column;
}

// Makes a one-text cell, centred unless an alignment is given. Bold text is set at size 10, the
// rest at 9.
PageElementPtr AtGlancePdfDocument::cell(const QString &text, bool bold, QColor color,
                                         std::optional<PdfTextAlign> align) const
{
    PdfDocumentKit::TextOptions options;
    options.bold = bold;
    options.color = color;
    options.align = align.value_or(PdfTextAlign::Center);
    BoxElement::Style box;
    box.padding = QMarginsF(4, 4, 4, 4);
    box.expand = true;
    return std::make_unique<BoxElement>(m_kit.text(text, bold ? 10 : 9, options), box);
}

PageElementPtr AtGlancePdfDocument::balancesCell(const ClientBalanceEntry &entry) const
{
    const QList<Balance> balances = shownBalances(entry);
    // A dash covers both a client with no balance to show and one whose balances are unavailable;
    // statusesCell() tells the two apart.
    if (balances.isEmpty() || entry.isUnavailable())
        return cell(QStringLiteral("—"));
    auto column = std::make_unique<ColumnElement>(false, CrossAxisAlign::Center, 3);
    for (const Balance &balance : balances) {
        const QColor color = balance.value > 0 ? kCreditor : kDebtor;
        PdfDocumentKit::TextOptions name;
        name.bold = true;
        name.color = color;
        name.softWrap = false;
        // Passing false instead of the document's direction keeps the label and amount in the same
        // left-to-right order in every language.
        auto line = std::make_unique<RowElement>(false, MainAxisAlign::Center, CrossAxisAlign::Center, 4);
        line->add(m_kit.label(balance.dari, 9, name));
        // The minus sign is dropped because colour and status carry it: -1500 is shown as 1500 in
        // red, with the debtor word in the next cell.
        line->add(m_kit.plain(formatAmount(std::abs(balance.value)), 9, color, true));
        column->add(std::move(line));
    }
    BoxElement::Style box;
    box.padding = QMarginsF(4, 4, 4, 4);
    box.expand = true;
    return std::make_unique<BoxElement>(std::move(column), box);
}

// Tests for unavailable data before looking at the balances, because an empty list further down
// means settled. Otherwise there is one word for each balance shown.
PageElementPtr AtGlancePdfDocument::statusesCell(const ClientBalanceEntry &entry) const
{
    if (entry.isUnavailable())
        return cell(QStringLiteral("—")); // balances unknown: never shown as settled
    const QList<Balance> balances = shownBalances(entry);
    if (balances.isEmpty())
        return cell(m_kit.values().fixText(QStringLiteral("تسویه")), true, kSettled);
    // Uses the same order, gap and text size as balancesCell() to keep each status level with its
    // balance; change the two together.
    auto column = std::make_unique<ColumnElement>(m_kit.rightToLeft(), CrossAxisAlign::Center, 3);
    for (const Balance &balance : balances) {
        PdfDocumentKit::TextOptions options;
        options.bold = true;
        options.color = balance.value > 0 ? kCreditor : kDebtor;
        options.softWrap = false;
        column->add(m_kit.label(balance.value > 0 ? QStringLiteral("طلبکار") : QStringLiteral("قرضدار"),
                                9, options));
    }
    BoxElement::Style box;
    box.padding = QMarginsF(4, 4, 4, 4);
    box.expand = true;
    return std::make_unique<BoxElement>(std::move(column), box);
}

std::unique_ptr<TableElement> AtGlancePdfDocument::clientTable() const
{
    const bool rtl = m_kit.rightToLeft();
    const PdfStatementValues &values = m_kit.values();
    // In reading order; a right-to-left document lays every row out mirrored.
    QList<double> weights{-38, 4.2, 3.2, 1.7};
    std::vector<PageElementPtr> heading;
    heading.push_back(cell(values.fixText(QStringLiteral("ردیف")), true));
    heading.push_back(cell(values.fixText(QStringLiteral("نام مشتری")), true));
    heading.push_back(cell(m_kit.locale().pick(QStringLiteral("Balances"), QStringLiteral("مانده‌ها"),
                                               QStringLiteral("بیلانسونه")),
                           true));
    heading.push_back(cell(values.fixText(QStringLiteral("وضعیت")), true));
    // Weights, heading and every row must be reversed together, or widths would land on the wrong
    // columns. Reversed, the weights read 1.7, 3.2, 4.2, -38 for status, balances, name and
    // number.
    if (rtl) {
        std::reverse(weights.begin(), weights.end());
        std::reverse(heading.begin(), heading.end());
    }
    auto table = std::make_unique<TableElement>(weights, QColor(0x9E, 0x9E, 0x9E), 0.8);
    table->setHeader(std::move(heading), kHeaderFill);
    qint64 number = 0;
    for (const ClientBalanceEntry &entry : m_input.entries) {
        std::vector<PageElementPtr> cells;
        // Rows are numbered from 1 in the order of the input; no entries leaves a table with its
        // heading alone.
        cells.push_back(cell(values.documentNumber(++number)));
        // A missing father's name is passed as empty text. The name is aligned to the side where
        // reading starts, unlike the centred cells.
        cells.push_back(cell(m_kit.locale().personWithFather(entry.fullName(),
                                                             entry.fatherName().value_or(QString())),
                             false, Qt::black, rtl ? PdfTextAlign::Right : PdfTextAlign::Left));
        cells.push_back(balancesCell(entry));
        cells.push_back(statusesCell(entry));
        if (rtl)
            std::reverse(cells.begin(), cells.end());
        table->addRow(std::move(cells), std::nullopt);
    }
    return table;
}

// Runs the full layout on a scratch canvas just for its page count. The real total is not known
// yet, so the footer is laid out with 999.
int AtGlancePdfDocument::measurePages()
{
    CountingPageCanvas scratch(QSizeF(m_format.width, m_format.height));
    PagedSection section(kMargins, [this](int) { return header(); },
                         [this](int page) { return footer(page, 999); });
    std::unique_ptr<TableElement> table = clientTable();
    return section.render(scratch, *table, 1);
}

// Both passes need the same margins, header and table, or the printed total could differ from the
// pages painted. The count is made for the size in m_format, so the canvas must have that page
// size too.
int AtGlancePdfDocument::render(PageCanvas &canvas)
{
    const int total = measurePages();
    PagedSection section(kMargins, [this](int) { return header(); },
                         [this, total](int page) { return footer(page, total); });
    std::unique_ptr<TableElement> table = clientTable();
    return section.render(canvas, *table, 1);
}

QByteArray AtGlancePdfDocument::toPdf()
{
    PdfDocumentWriter writer(QSizeF(m_format.width, m_format.height));
    writer.setTitle(fileName());
    render(writer);
    return writer.toPdf();
}

QString AtGlancePdfDocument::fileName() const
{
    QString date = m_today;
    // Slashes would read as folder separators in a file name, so a date written year/month/day
    // becomes year-month-day.
    date.replace(QLatin1Char('/'), QLatin1Char('-'));
    return PdfFileSaveService::safeFileName(
        m_kit.locale().pick(QStringLiteral("At Glance "), QStringLiteral("یک نگاه "),
                            QStringLiteral("په یوه کتنه "))
        + date + QStringLiteral(".pdf"));
}
