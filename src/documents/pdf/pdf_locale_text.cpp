/*
 * Turns the Persian labels used as source text for PDF documents into English, Dari or Pashto, and
 * shapes some of them for layout. The language is fixed when the object is built, and each
 * translation then tries a table of whole labels before replacing known phrases inside the text.
 * Table headers pass through that same translation before being wrapped, and wrapping applies to
 * Pashto alone. The footer contact line is separate: its three texts are shared by all objects,
 * can be replaced at run time and are guarded by a mutex.
 */
#include "documents/pdf/pdf_locale_text.h"

#include "documents/shaping/harfbuzz_unicode_properties.h"

#include <QHash>
#include <QMutex>
#include <QRegularExpression>

namespace {

// One translated label. The table fills the fields by position and all three have the same type,
// so reordering them would still compile and would swap languages.
struct Row
{
    const char *english;
    const char *dari;
    const char *pashto;
};

// Whole-text rows, keyed by the Persian label exactly as the services write it.
const QHash<QString, Row> &wholeTexts()
{
    static const QHash<QString, Row> rows = {
        {QStringLiteral("ثبت نشده است"), {"Not recorded", "ثبت نشده است", "نه دی ثبت شوی"}},
        {QStringLiteral("همه دوره‌ها"), {"All periods", "همه دوره‌ها", "ټولې دورې"}},
        {QStringLiteral("نامشخص"), {"Unknown", "نامشخص", "نامعلوم"}},
        {QStringLiteral("خودشان"), {"The client", "خودشان", "پخپله مشتری"}},
        {QStringLiteral("به حساب صراف"), {"To the accountant account", "به حساب صراف", "د صراف حساب ته"}},
        {QStringLiteral("لیست همه مشتریان"), {"All clients", "لیست همه مشتریان", "ټول پیرودونکي"}},
        {QStringLiteral("ردیف"), {"No.", "ردیف", "شمېره"}},
        {QStringLiteral("نام مشتری"), {"Client name", "نام مشتری", "د پیرودونکي نوم"}},
        {QStringLiteral("مانده"), {"Balance", "بیلانس", "بیلانس"}},
        {QStringLiteral("وضعیت"), {"Status", "وضعیت", "حالت"}},
        {QStringLiteral("تاریخ"), {"Date", "تاریخ", "نېټه"}},
        {QStringLiteral("نوع"), {"Type", "نوع", "ډول"}},
        {QStringLiteral("یادداشت"), {"Note", "یادداشت", "یادښت"}},
        {QStringLiteral("کمیسیون (کمیشن)"), {"Commission", "کمیسیون (کمیشن)", "کمېشن"}},
        // The accountant report's commission column is headed "کمیشن"; without this row it
        // printed the Dari word in English and Pashto documents too.
        {QStringLiteral("کمیشن"), {"Commission", "کمیشن", "کمېشن"}},
        {QStringLiteral("تلفن گیرنده"), {"Receiver phone", "تلفن گیرنده", "د ترلاسه کوونکي تلیفون"}},
        {QStringLiteral("مبلغ گیرنده"), {"Receiver amount", "مبلغ گیرنده", "ترلاسه شوې اندازه"}},
        {QStringLiteral("واحد گیرنده"), {"Receiver currency", "واحد گیرنده", "ترلاسه شوي اسعار"}},
        {QStringLiteral("گیرنده"), {"Receiver", "گیرنده", "ترلاسه کوونکی"}},
        {QStringLiteral("مبلغ فرستنده"), {"Sender amount", "مبلغ فرستنده", "لېږل شوې اندازه"}},
        {QStringLiteral("واریز"), {"Received", "رسید", "ترلاسه"}},
        {QStringLiteral("رسید"), {"Received", "رسید", "ترلاسه"}},
        {QStringLiteral("برداشت"), {"Paid", "برداشت", "ورکړه"}},
        {QStringLiteral("برد"), {"Paid", "برد", "ورکړه"}},
        {QStringLiteral("واحد فرستنده"), {"Sender currency", "واحد فرستنده", "لېږل شوي اسعار"}},
        {QStringLiteral("فرستنده"), {"Sender", "فرستنده", "لېږونکی"}},
        {QStringLiteral("لیست معاملات"), {"Transaction list", "لیست معاملات", "د معاملو لېست"}},
        {QStringLiteral("گزارش حساب صراف"), {"Accountant report", "گزارش حساب صراف", "د صراف حساب راپور"}},
        {QStringLiteral("لیست معاملات حساب صراف"),
         {"Accountant transactions", "لیست معاملات حساب صراف", "د صراف د معاملو لېست"}},
        {QStringLiteral("خلاصه مالی"), {"Financial summary", "خلاصه مالی", "مالي لنډیز"}},
        {QStringLiteral("خلاصه مالی حساب صراف"),
         {"Accountant financial summary", "خلاصه مالی حساب صراف", "د صراف مالي لنډیز"}},
        {QStringLiteral("جمع کل واریز شده"), {"Total received", "جمع کل رسید", "ټول ترلاسه شوي"}},
        {QStringLiteral("جمع کل واریز شده‌ها"), {"Total received", "جمع کل رسید", "ټول ترلاسه شوي"}},
        {QStringLiteral("جمع کل رسید"), {"Total received", "جمع کل رسید", "ټول ترلاسه شوي"}},
        {QStringLiteral("جمع کل برداشت شده"), {"Total paid", "جمع کل بردگی", "ټولې ورکړې"}},
        {QStringLiteral("جمع کل برداشتی‌ها"), {"Total paid", "جمع کل بردگی", "ټولې ورکړې"}},
        {QStringLiteral("جمع کل بردگی"), {"Total paid", "جمع کل بردگی", "ټولې ورکړې"}},
        {QStringLiteral("جمع کمیسیون"), {"Total commission", "جمع کمیسیون", "ټول کمېشن"}},
        {QStringLiteral("موجودی خالص"), {"Balance", "بیلانس", "بیلانس"}},
        {QStringLiteral("باقی‌مانده"), {"Balance", "بیلانس", "بیلانس"}},
        {QStringLiteral("باقی مانده"), {"Balance", "بیلانس", "بیلانس"}},
        {QStringLiteral("بیلانس"), {"Balance", "بیلانس", "بیلانس"}},
        {QStringLiteral("تکمیل شده"), {"Confirmed", "تکمیل شده", "تایید شوی"}},
        {QStringLiteral("در انتظار"), {"Pending", "در انتظار", "د تایید په تمه"}},
        {QStringLiteral("طلبکار"), {"Creditor", "طلبکار", "طلبکار"}},
        {QStringLiteral("قرضدار"), {"Debtor", "قرضدار", "پوروړی"}},
        {QStringLiteral("تسویه"), {"Settled", "تسویه", "تصفیه شوی"}},
        {QStringLiteral("تومان"), {"Bank Toman", "تومان بانکی", "بانکي تومان"}},
        {QStringLiteral("تومان بانکی"), {"Bank Toman", "تومان بانکی", "بانکي تومان"}},
        {QStringLiteral("تومان چک"), {"Cheque Toman", "تومان چک", "چک تومان"}},
        {QStringLiteral("افغانی"), {"Afghani", "افغانی", "افغانۍ"}},
        {QStringLiteral("کلدار"), {"Kaldar", "کلدار", "کلدارې"}},
        {QStringLiteral("دالر"), {"Dollar", "دالر", "ډالر"}},
        {QStringLiteral("یورو"), {"Euro", "یورو", "یورو"}},
        {QStringLiteral("لیر"), {"Lira", "لیر", "لیره"}},
        {QStringLiteral("وندری مل - اپلیکیشن حسابداری صرافی"),
         {"VandriMel - Accounting application", "وندری مل - اپلیکیشن حسابداری صرافی",
          "وندري مل - د حسابدارۍ اپلېکېشن"}},
    };
    return rows;
}

// A phrase replaced inside a longer text. There is no Dari field because Dari keeps the Persian
// wording here.
struct Fragment
{
    const char *persian;
    const char *english;
    const char *pashto;
};

// Applied in this order, only for English and Pashto, when no whole-text row matches.
constexpr Fragment fragments[] = {
    {"تاریخ تولید گزارش:", "Report generated:", "د راپور د جوړېدو نېټه:"},
    {"تعداد کل معاملات:", "Confirmed transactions:", "تایید شوې معاملې:"},
    {"معاملات در انتظار:", "Pending transactions:", "د تایید په تمه معاملې:"},
    {"بازه زمانی:", "Date range:", "د نېټې موده:"},
    {"از تاریخ", "From", "له نېټې"},
    {"تا تاریخ", "to", "تر نېټې"},
    {"صراف:", "Accountant:", "صراف:"},
    {"مشتری:", "Client:", "پیرودونکی:"},
    {"تلفن:", "Phone:", "تلیفون:"},
    {"دامنه:", "Period:", "دوره:"},
    {"صفحه", "Page", "پاڼه"},
    {" از ", " of ", " له "},
    {"آدرس:", "Address:", "پته:"},
};

// The footer texts in force until setFooterContactLabels replaces them. That method assigns by
// position, so the field order matters.
struct ContactLabels
{
    QString english = QStringLiteral("Kabul, Afghanistan | Phone:");
    QString dari = QStringLiteral("کابل، افغانستان | تلفن:");
    QString pashto = QStringLiteral("کابل، افغانستان | تلیفون:");
};

// Hold this mutex for as long as the reference from contactLabels() is in use; that function does
// not lock by itself.
QMutex contactMutex;
ContactLabels &contactLabels()
{
    static ContactLabels labels;
    return labels;
}

// Must stay identical to the key in wholeTexts(), since it is compared with the Persian header
// before translation.
const QString denseReceiverPhoneHeader = QStringLiteral("تلفن گیرنده");

} // namespace

// Keeps the lower-cased part before the first underscore, so "ps_AF" becomes "ps". A text without
// an underscore is kept whole.
PdfLocaleText::PdfLocaleText(const QString &languageOrLocale)
    : m_language(languageOrLocale.toLower().section(QLatin1Char('_'), 0, 0))
{
}

PdfTextDirection PdfLocaleText::direction() const
{
    return isEnglish() ? PdfTextDirection::LeftToRight : PdfTextDirection::RightToLeft;
}

// Persian is the fallback for a language that is neither English nor Pashto.
QString PdfLocaleText::pick(const QString &english, const QString &persian,
                            const QString &pashto) const
{
    if (isEnglish())
        return english;
    if (isPashto())
        return pashto;
    return persian;
}

// A whole-text match wins and ends the search, so fragments never alter a label that has its own
// row. Text that matches neither a row nor a fragment comes back unchanged.
QString PdfLocaleText::translate(const QString &persianLabel) const
{
    const auto row = wholeTexts().constFind(persianLabel);
    if (row != wholeTexts().constEnd())
        return QString::fromUtf8(isEnglish() ? row->english : isPashto() ? row->pashto : row->dari);
    if (!isEnglish() && !isPashto())
        return persianLabel;
    QString result = persianLabel;
    // Each replacement works on the result of the one before: "صفحه 2 از 5" becomes "Page 2 از 5",
    // then "Page 2 of 5". The longer "از تاریخ" has to come before " از ", which would otherwise
    // consume its first word in the middle of a sentence.
    for (const Fragment &fragment : fragments)
        result.replace(QString::fromUtf8(fragment.persian),
                       QString::fromUtf8(isEnglish() ? fragment.english : fragment.pashto));
    return result;
}

// Outside Pashto, or for an empty text, the result is a single entry, so callers get at least one
// line. Pashto headers are filled word by word up to maximumRunes, counting the joining spaces.
QStringList PdfLocaleText::tableHeaderLines(const QString &persianHeader, int maximumRunes) const
{
    const QString text = translate(persianHeader).trimmed();
    if (!isPashto() || text.isEmpty())
        return {text};
    const auto runes = [](const QString &value) {
        return HarfBuzzUnicodeProperties::codePoints(value).size();
    };
    QStringList lines;
    QString current;
    for (const QString &word : text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts)) {
        const QString candidate = current.isEmpty() ? word : current + QLatin1Char(' ') + word;
        // The check for an empty current line keeps a word longer than the limit whole on its own
        // line and prevents an empty line before it.
        if (!current.isEmpty() && runes(candidate) > maximumRunes) {
            lines.append(current);
            current = word;
        } else {
            current = candidate;
        }
    }
    if (!current.isEmpty())
        lines.append(current);
    return lines;
}

// Singles out one Pashto header that gets a wider line limit together with a smaller font; the two
// methods below must agree on it.
bool PdfLocaleText::isDenseReceiverPhoneHeader(const QString &persianHeader) const
{
    return isPashto() && persianHeader == denseReceiverPhoneHeader;
}

QStringList PdfLocaleText::transactionTableHeaderLines(const QString &persianHeader) const
{
    // "د ترلاسه کوونکي تلیفون" has 22 characters. At 18 it breaks into two lines, of 15 and 6; at
    // 11 it would need three.
    return tableHeaderLines(persianHeader, isDenseReceiverPhoneHeader(persianHeader) ? 18 : 11);
}

double PdfLocaleText::transactionTableHeaderFontSize(const QString &persianHeader) const
{
    // The smaller size goes with the 18-character limit above, so change the two together.
    return isDenseReceiverPhoneHeader(persianHeader) ? 7.5 : 9;
}

QString PdfLocaleText::footerContactLabel() const
{
    // The lock covers the read through the reference as well as the copy that pick() returns.
    QMutexLocker lock(&contactMutex);
    const ContactLabels &labels = contactLabels();
    return pick(labels.english, labels.dari, labels.pashto);
}

void PdfLocaleText::setFooterContactLabels(const QString &english, const QString &dari,
                                           const QString &pashto)
{
    // All three texts change under one lock, so a reader cannot see a mix of old and new. The
    // change reaches every PdfLocaleText object, including existing ones.
    QMutexLocker lock(&contactMutex);
    contactLabels() = {english, dari, pashto};
}

// An empty name gives an empty result, and an empty father's name gives the trimmed name as it
// stands, including any "ولد" part already in it.
QString PdfLocaleText::personWithFather(const QString &name, const QString &fatherName) const
{
    const QString trimmedName = name.trimmed();
    const QString father = fatherName.trimmed();
    if (trimmedName.isEmpty() || father.isEmpty())
        return trimmedName;
    static const QRegularExpression sonOf(QStringLiteral("\\s+ولد\\s+"));
    // Drops a father's name already attached to the name, so "A ولد B" with father "B" gives "A
    // ولد B" again and not "A ولد B ولد B". The pattern needs blanks on both sides, so a trimmed
    // name that starts with "ولد" is not cut to nothing.
    const QString base = trimmedName.section(sonOf, 0, 0).trimmed();
    if (isEnglish())
        return base + QStringLiteral(", child of ") + father;
    if (isPashto())
        return base + QStringLiteral(" د ") + father + QStringLiteral(" زوی");
    return base + QStringLiteral(" ولد ") + father;
}
