/*
 * Checks the app's text tables in English, Dari and Pashto: how a locale finds its catalogue,
 * whether the tables are complete and cleanly written, and what the finished texts look like. The
 * lookup tests go through codes, locale names, QLocale objects and the object tree. The table
 * tests walk LocalizationTables directly and compare it with the keys and arguments that the
 * localization classes declare. The builder and name tests are data-driven: each row carries a
 * locale, a callable and the expected text, and the callable is run on the catalogue fetched for
 * that locale.
 */
#include "l10n/app_localizations.h"
#include "l10n/archive_localizations.h"
#include "l10n/client_report_localizations.h"
#include "l10n/core_localizations.h"
#include "l10n/e2ee_client_localizations.h"
#include "l10n/localization_tables.h"
#include "l10n/report_localizations.h"
#include "l10n/sync_texts.h"
#include "l10n/transaction_localizations.h"

#include <QObject>
#include <QRegularExpression>
#include <QTest>

#include <functional>

namespace {

// The zero-width non-joiner cannot be seen in an editor, so expected texts splice it in by name
// where a joiner is part of the wording.
const QString ZWNJ = QStringLiteral("\u200C");

// Fetches a catalogue for the data-driven tests. A locale without one ends the whole run through
// qFatal, where forLocaleName would hand back English and let a mistyped row be compared with the
// wrong language.
AppLocalizations catalogue(const char *name)
{
    const auto found = AppLocalizations::lookup(QLocale(QString::fromLatin1(name)));
    if (!found)
        qFatal("no catalogue for %s", name);
    return *found;
}

// Pairs one section of the stored tables with what its class in code declares, so that both sides
// can be compared in one loop.
struct Section
{
    // Must be the section's name in the tables, since it is passed to tables.keys() and
    // tables.text() as it stands.
    QString name;
    QStringList keys;
    // Each pair is a key and the argument names its text must contain. The key also stands in the
    // keys list; a key without a pair here is a plain text.
    QList<std::pair<QString, QStringList>> builders;
};

// The sections that everyKeyInEveryLanguage compares with the code. A new localization class gets
// that check once it has a row here.
QList<Section> sections()
{
    return {
        {"catalogue", AppLocalizations::keys(), AppLocalizations::builderArguments()},
        {"core", CoreLocalizations::keys(), CoreLocalizations::builderArguments()},
        {"report", ReportLocalizations::keys(), ReportLocalizations::builderArguments()},
        {"clientReport", ClientReportLocalizations::keys(),
         ClientReportLocalizations::builderArguments()},
        {"e2eeClient", E2eeClientLocalizations::keys(),
         E2eeClientLocalizations::builderArguments()},
        {"archive", ArchiveLocalizations::keys(), ArchiveLocalizations::builderArguments()},
        {"transaction", TransactionLocalizations::keys(),
         TransactionLocalizations::builderArguments()},
    };
}

} // namespace

class tst_AppLocalizations : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // The country decides between a regional and a plain catalogue: fa with AF gives fa_AF, fa
    // with IR gives fa. English has just the plain one, so US and GB both end at en.
    void lookupByLocale_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("country");
        QTest::addColumn<QString>("localeName");
        QTest::addColumn<QString>("appName");
        QTest::newRow("fa_AF regional Dari") << "fa"
                                             << "AF"
                                             << "fa_AF"
                                             << "وندری مل";
        QTest::newRow("fa_IR plain Dari") << "fa"
                                          << "IR"
                                          << "fa"
                                          << "وندری مل";
        // An empty country is allowed and gives the plain catalogue.
        QTest::newRow("fa without country") << "fa"
                                            << ""
                                            << "fa"
                                            << "وندری مل";
        QTest::newRow("ps_AF regional Pashto") << "ps"
                                               << "AF"
                                               << "ps_AF"
                                               << "وندري مل";
        QTest::newRow("ps_PK plain Pashto") << "ps"
                                            << "PK"
                                            << "ps"
                                            << "وندري مل";
        QTest::newRow("en_US") << "en"
                               << "US"
                               << "en"
                               << "Vandri Mel";
        QTest::newRow("en_GB") << "en"
                               << "GB"
                               << "en"
                               << "Vandri Mel";
    }
    void lookupByLocale()
    {
        QFETCH(QString, language);
        QFETCH(QString, country);
        QFETCH(QString, localeName);
        QFETCH(QString, appName);
        const auto byCodes = AppLocalizations::lookup(language, country);
        QVERIFY(byCodes);
        QCOMPARE(byCodes->localeName(), localeName);
        QCOMPARE(byCodes->appName(), appName);
        // Without a country the joined name would be "fa_", which is no locale name, so that row
        // is checked through the two codes alone.
        if (!country.isEmpty()) {
            // The QLocale overload must agree with the one taking codes: "fa" and "AF" apart, or
            // QLocale("fa_AF"), both lead to fa_AF.
            const auto byLocale = AppLocalizations::lookup(QLocale(language + "_" + country));
            QVERIFY(byLocale);
            QCOMPARE(byLocale->localeName(), localeName);
        }
    }

    // The system and stored settings hand over whole locale names; each finds its language's
    // catalogue, and a name without one still gives a catalogue to read from.
    void lookupByLocaleName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("localeName");
        QTest::newRow("fa_AF") << "fa_AF" << "fa_AF";
        QTest::newRow("ps_AF") << "ps_AF" << "ps_AF";
        // A hyphen separates as well as an underscore does, but the name that comes back is
        // written with the underscore.
        QTest::newRow("fa-AF") << "fa-AF" << "fa_AF";
        QTest::newRow("fa_IR") << "fa_IR" << "fa";
        QTest::newRow("ps_PK") << "ps_PK" << "ps";
        QTest::newRow("en_US") << "en_US" << "en";
        // The encoding after the dot plays no part in the choice.
        QTest::newRow("en_US.UTF-8") << "en_US.UTF-8" << "en";
        // With a script in the middle the country is the third part. Taking the second part as the
        // country would miss AF and give plain fa.
        QTest::newRow("fa_Arab_AF") << "fa_Arab_AF" << "fa_AF";
        // Letter case is ignored on input, while the catalogue reports its own spelling, fa_AF.
        QTest::newRow("FA_af") << "FA_af" << "fa_AF";
    }
    // For a supported name the optional from lookup() and the catalogue from forLocaleName() must
    // be the same one; they differ in what they do with an unsupported name.
    void lookupByLocaleName()
    {
        QFETCH(QString, name);
        QFETCH(QString, localeName);
        const auto found = AppLocalizations::lookup(name);
        QVERIFY(found);
        QCOMPARE(found->localeName(), localeName);
        QCOMPARE(AppLocalizations::forLocaleName(name).localeName(), localeName);
        // A catalogue's own name finds that catalogue again.
        QCOMPARE(AppLocalizations::forLocaleName(found->localeName()).localeName(), localeName);
    }
    // An unsupported locale gets the English catalogue plus a warning, by name as well as by
    // QLocale, so callers of these two functions need no check for a missing result.
    void forLocaleNeverComesBackEmpty()
    {
        // ignoreMessage also demands the message: if no warning naming de_DE arrives, the test
        // fails. It must stand before the call that warns.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("de_DE"));
        QCOMPARE(AppLocalizations::forLocaleName(QStringLiteral("de_DE")).localeName(), "en");
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("ar"));
        QCOMPARE(AppLocalizations::forLocale(QLocale(QLocale::Arabic, QLocale::Egypt)).appName(),
                 "Vandri Mel");
        // A supported locale keeps its own catalogue on the same path; the English fallback must
        // not catch it.
        QCOMPARE(AppLocalizations::forLocale(QLocale(QLocale::Pashto, QLocale::Afghanistan)).localeName(),
                 "ps_AF");
    }

    // Where forLocale falls back to English, lookup() comes back empty and isSupported() answers
    // false. A known language in another country, such as fa_IR or ps_PK, still counts as
    // supported.
    void otherLanguagesAreRefused()
    {
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("de_DE"));
        QVERIFY(!AppLocalizations::lookup(QLocale("de_DE")));
        QVERIFY(!AppLocalizations::isSupported(QLocale("de_DE")));
        QVERIFY(!AppLocalizations::isSupported(QLocale("ar_EG")));
        QVERIFY(AppLocalizations::isSupported(QLocale("fa_IR")));
        QVERIFY(AppLocalizations::isSupported(QLocale("ps_PK")));
        // The order is part of the check. These are the catalogues' own names, so en_US is missing
        // although looking it up succeeds.
        QCOMPARE(AppLocalizations::supportedLocaleNames(),
                 QStringList({"en", "fa", "fa_AF", "ps", "ps_AF"}));
    }

    // of() reads the locale from the object it is given or from an ancestor, and with no object
    // from the default QLocale. If that default has no catalogue it throws, unlike forLocale,
    // which falls back to English.
    void ofFollowsTheNearestLocaleAndFailsOutsideAScope()
    {
        QObject root;
        // QObject declares no locale property, so this creates a dynamic one. The child has none
        // of its own, which means ps_AF can only have come from its parent.
        root.setProperty("locale", QLocale(QLocale::Pashto, QLocale::Afghanistan));
        QObject child(&root);
        QCOMPARE(AppLocalizations::of(&child).localeName(), QString("ps_AF"));

        // A default-constructed QLocale is a copy of the current default. That default belongs to
        // the whole process, so it is kept here and put back at the end for the tests that follow.
        const QLocale previous;
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        // A null object leaves just the default locale to go by, and German has no catalogue.
        QVERIFY_THROWS_EXCEPTION(std::logic_error, AppLocalizations::of(nullptr));
        QLocale::setDefault(QLocale(QLocale::Persian, QLocale::Afghanistan));
        QCOMPARE(AppLocalizations::of(nullptr).localeName(), QString("fa_AF"));
        QLocale::setDefault(previous);
    }

    // Every language has every key of every section, no text is empty, and the builders'
    // texts name exactly their arguments; a plain text names none.
    void everyKeyInEveryLanguage()
    {
        // 346 plain texts and 48 builders (the sync's and the forms' refusals among them).
        QCOMPARE(AppLocalizations::keys().size(), 394);
        // Builders are counted among the 394 keys as well, so a new builder raises both numbers
        // and a new plain text raises the first one alone.
        QCOMPARE(AppLocalizations::builderArguments().size(), 48);
        const auto &tables = LocalizationTables::instance();
        for (TextLanguage language :
             {TextLanguage::English, TextLanguage::Dari, TextLanguage::Pashto}) {
            // Used in failure messages only: with the section and key it forms a path such as
            // fa/core/ followed by the key.
            const QString tag = pickText(language, "en", "fa", "ps");
            for (const Section &section : sections()) {
                // Copies of both key lists are sorted because their order is free. Comparing the
                // lists in full then catches a key missing from the table as well as one left in
                // it that the code no longer declares.
                QStringList expected = section.keys;
                QStringList actual = tables.keys(language, section.name);
                expected.sort();
                actual.sort();
                // removeDuplicates returns how many entries it took out, so anything but 0 means
                // that the class declares a key twice.
                QVERIFY2(expected.removeDuplicates() == 0, qPrintable(section.name));
                QCOMPARE(actual, expected);
                for (const QString &key : section.keys) {
                    const QString text = tables.text(language, section.name, key);
                    const QString where = tag + "/" + section.name + "/" + key;
                    QVERIFY2(!text.trimmed().isEmpty(), qPrintable(where));
                    // Stays empty for a key without a builder, so a placeholder in a plain text,
                    // which nothing would fill, fails the comparison below.
                    QStringList wanted;
                    for (const auto &builder : section.builders) {
                        if (builder.first == key)
                            wanted = builder.second;
                    }
                    // Languages may put their arguments in a different order, so both lists are
                    // sorted and the names alone are compared.
                    QStringList named = LocalizationTables::placeholders(text);
                    named.sort();
                    wanted.sort();
                    QVERIFY2(named == wanted, qPrintable(where + ": " + text));
                }
            }
        }
        // Provinces are not among sections(), as no localization class declares their keys. The
        // English keys serve as the reference, and each must have a Pashto text.
        const QStringList provinces = tables.keys(TextLanguage::English, "provinces");
        QCOMPARE(provinces.size(), 34);
        QCOMPARE(tables.keys(TextLanguage::Pashto, "provinces").size(), 34);
        for (const QString &name : provinces)
            QVERIFY2(!tables.text(TextLanguage::Pashto, "provinces", name).isEmpty(),
                     qPrintable(name));
    }

    // The texts are stored as shown: no direction marks, no stray zero-width non-joiner at a
    // word edge, no typewriter apostrophe, and no Arabic script in English except the
    // languages' own names.
    void textsAreStoredAsShown()
    {
        const auto &tables = LocalizationTables::instance();
        // Covers the left-to-right and right-to-left marks (200E, 200F), the embeddings and
        // overrides (202A to 202E) and the isolates (2066 to 2069).
        const QRegularExpression directionMarks("[\u200E\u200F\u202A-\u202E\u2066-\u2069]");
        // A joiner belongs between two letters of one word. This finds one at the start of a text
        // or after a blank, and one before a blank, a punctuation mark or the end.
        const QRegularExpression looseJoiner("(^|\\s)\u200C|\u200C($|\\s|[.،؛؟!:])");
        // After a letter that never joins the next one a non-joiner does nothing.
        const QRegularExpression idleJoiner("[\u0622\u0623\u0627\u062F\u0630\u0631\u0632"
                                            "\u0698\u0648]\u200C");
        const QRegularExpression arabicScript("[\u0600-\u06FF]");
        for (TextLanguage language :
             {TextLanguage::English, TextLanguage::Dari, TextLanguage::Pashto}) {
            // Takes the section names from the tables themselves, not from sections(), so sections
            // that no class declares, such as the provinces, are checked too.
            for (const QString &section : tables.sections(language)) {
                for (const QString &key : tables.keys(language, section)) {
                    const QString text = tables.text(language, section, key);
                    QVERIFY2(!directionMarks.match(text).hasMatch(), qPrintable(key));
                    QVERIFY2(!looseJoiner.match(text).hasMatch(), qPrintable(key));
                    QVERIFY2(!idleJoiner.match(text).hasMatch(), qPrintable(key));
                    // Apostrophes are typographic (’), as in "Enter the father’s name."
                    QVERIFY2(!text.contains(QLatin1Char('\'')), qPrintable(key));
                    // The keys dari and pashto hold each language's name in its own script even in
                    // the English catalogue, so a match there is correct. The provinces are left
                    // out of the script check as well.
                    if (language == TextLanguage::English && section != "provinces" &&
                        key != "dari" && key != "pashto") {
                        QVERIFY2(!arabicScript.match(text).hasMatch(), qPrintable(key));
                    }
                }
            }
        }
    }

    // Dari and Pashto share a text only where the two languages write it alike; any other
    // shared text is a Dari text pasted into Pashto or the reverse.
    void dariAndPashtoShareOnlyTheirCommonTexts()
    {
        // Compares the catalogue section alone. A key whose text is rightly the same in both
        // languages has to be added to the list below, in sorted place.
        const auto &tables = LocalizationTables::instance();
        QStringList shared;
        for (const QString &key : AppLocalizations::keys()) {
            if (tables.text(TextLanguage::Dari, "catalogue", key) ==
                tables.text(TextLanguage::Pashto, "catalogue", key))
                shared << key;
        }
        shared.sort();
        QCOMPARE(shared, QStringList({"accessLimited", "amount", "dari", "disabled", "enabled",
                                      "english", "euro", "kaldar", "pashto", "phoneHint", "safe",
                                      "sectionAccount", "zero"}));
    }

    // Each row keeps a call for later: the lambda runs in builders(), on the catalogue of the
    // row's locale.
    void builders_data()
    {
        QTest::addColumn<QString>("locale");
        // QTest matches a row's value to its column by exact type. A lambda has a type of its own,
        // so the rows wrap theirs in the alias B, which names this column's type.
        QTest::addColumn<std::function<QString(const AppLocalizations &)>>("build");
        QTest::addColumn<QString>("expected");
        using B = std::function<QString(const AppLocalizations &)>;
        // The catalogue's count builders write Latin digits without grouping in Dari and Pashto
        // too, so 1250 stays 1250.
        QTest::newRow("fa totalClientsCount 1250 in Latin digits, no grouping")
            << "fa_AF" << B([](auto &l) { return l.totalClientsCount(1250); })
            << "تعداد مشتریان: 1250";
        // The texts have no plural forms: 1 takes the same wording as 4 would.
        QTest::newRow("en unreadNotificationsCount has no singular")
            << "en_US" << B([](auto &l) { return l.unreadNotificationsCount(1); })
            << "1 unread notifications";
        QTest::newRow("en syncApprovedDeviceCount 0")
            << "en_US" << B([](auto &l) { return l.syncApprovedDeviceCount(0); }) << "0 approved";
        QTest::newRow("fa recoverDeletedTransactionsQuestion keeps its joiner")
            << "fa_AF" << B([](auto &l) { return l.recoverDeletedTransactionsQuestion(3); })
            << "3 تراکنش حذف" + ZWNJ + "شده بازیابی شود؟";
        QTest::newRow("en negative count keeps its sign")
            << "en_US" << B([](auto &l) { return l.transactionCount(-12345); })
            << "Transactions: -12345";
        // The query contains something that looks like a placeholder. It must come out untouched,
        // blanks included, so an inserted argument may not be searched for placeholders again.
        QTest::newRow("en noSearchResultFor keeps the query as typed")
            << "en_US" << B([](auto &l) { return l.noSearchResultFor("  a {count} b "); })
            << "No results found for “  a {count} b ”";
        QTest::newRow("fa noSearchResultFor in guillemets")
            << "fa_AF" << B([](auto &l) { return l.noSearchResultFor("علی "); })
            << "برای «علی » نتیجه" + ZWNJ + "ای یافت نشد";
        QTest::newRow("ps closeAccountFor puts the name inside")
            << "ps_AF" << B([](auto &l) { return l.closeAccountFor("احمد"); }) << "د احمد حساب تړل";
        QTest::newRow("en affectedCurrentPeriod")
            << "en_US" << B([](auto &l) { return l.affectedCurrentPeriod("Ali"); })
            << "Affected period: Ali’s current account period";
        QTest::newRow("ps safePendingNotice number first")
            << "ps_AF" << B([](auto &l) { return l.safePendingNotice(7); })
            << "7 د تایید په تمه راکړې ورکړې د صندوق په بیلانس کې نه دي شاملې.";
        // The time arrives as finished text and goes in as given; its digits are the caller's
        // choice.
        QTest::newRow("ps syncRetryScheduled")
            << "ps_AF" << B([](auto &l) { return l.syncRetryScheduled("۱۰:۳۰"); })
            << "له ۱۰:۳۰ وروسته بیا هڅه";
        // SyncTexts writes its numbers in the page's own digits, unlike the count builders above:
        // lot 2 of 12 reads ۲ and ۱۲ here.
        QTest::newRow("fa syncProgress sending, in the page's digits")
            << "fa_AF" << B([](auto &l) {
                   WorkspaceSyncProgress p;
                   p.step = WorkspaceSyncProgress::Step::pushing;
                   p.lot = 2;
                   p.lots = 12;
                   return SyncTexts::progress(l, p);
               })
            << "ارسال تغییرات: بخش ۲ از ۱۲";
        // A megabyte is 1,000,000 bytes, shown with one decimal: 1,500,000 gives ۱٫۵ and
        // 84,000,000 gives ۸۴٫۰. Dividing by 1,048,576 would give 1.4 and 80.1 instead.
        QTest::newRow("ps syncProgress receiving, with its decimal sign")
            << "ps_AF" << B([](auto &l) {
                   WorkspaceSyncProgress p;
                   p.step = WorkspaceSyncProgress::Step::receiving;
                   p.received = 1500000;
                   p.length = 84000000;
                   return SyncTexts::progress(l, p);
               })
            << "د بدلونونو ترلاسه کول: ۱٫۵ مېګابایټ له ۸۴٫۰ مېګابایټ څخه";
        // With length left at its default the total is dropped from the sentence. 260,000 bytes
        // are 0.26 MB, rounded to 0.3.
        QTest::newRow("en syncProgress receiving an answer of no named length")
            << "en_US" << B([](auto &l) {
                   WorkspaceSyncProgress p;
                   p.step = WorkspaceSyncProgress::Step::receiving;
                   p.received = 260000;
                   return SyncTexts::progress(l, p);
               })
            << "Receiving changes: 0.3 MB";
        QTest::newRow("en syncProgress applying")
            << "en_US" << B([](auto &l) {
                   WorkspaceSyncProgress p;
                   p.step = WorkspaceSyncProgress::Step::applying;
                   p.applied = 250;
                   p.total = 100000;
                   return SyncTexts::progress(l, p);
               })
            << "Applying changes: 250 of 100000";
        // A progress left at its defaults gives an empty text, so a caller can show the result
        // without testing the step first.
        QTest::newRow("en syncProgress idle says nothing")
            << "en_US" << B([](auto &l) { return SyncTexts::progress(l, WorkspaceSyncProgress{}); })
            << "";
        QTest::newRow("fa unreadNotificationsCount")
            << "fa_AF" << B([](auto &l) { return l.unreadNotificationsCount(4); })
            << "4 اعلان خوانده" + ZWNJ + "نشده";
    }
    void builders()
    {
        QFETCH(QString, locale);
        QFETCH(std::function<QString(const AppLocalizations &)>, build);
        QFETCH(QString, expected);
        QCOMPARE(build(catalogue(qPrintable(locale))), expected);
    }

    // The same scheme as builders_data, for texts that take no argument. Readers used in several
    // languages are stored once and shared by their rows.
    void names_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<std::function<QString(const AppLocalizations &)>>("read");
        QTest::addColumn<QString>("expected");
        using R = std::function<QString(const AppLocalizations &)>;
        const R deposit = [](auto &l) { return l.deposit(); };
        const R withdrawal = [](auto &l) { return l.withdrawal(); };
        const R bankToman = [](auto &l) { return l.bankToman(); };
        QTest::newRow("en deposit") << "en_US" << deposit << "Received";
        QTest::newRow("fa deposit") << "fa_AF" << deposit << "رسید";
        QTest::newRow("ps deposit") << "ps_AF" << deposit << "ترلاسه";
        QTest::newRow("en withdrawal") << "en_US" << withdrawal << "Paid";
        QTest::newRow("fa withdrawal") << "fa_AF" << withdrawal << "برد";
        QTest::newRow("ps withdrawal") << "ps_AF" << withdrawal << "ورکړه";
        QTest::newRow("en bankToman") << "en_US" << bankToman << "Bank Toman";
        QTest::newRow("ps bankToman") << "ps_AF" << bankToman << "بانکي تومان";
        // The expected text is read from the fa_AF catalogue, not written out, so this row holds
        // the plain and the regional Dari together and survives a change of wording made in both.
        QTest::newRow("fa regional and plain agree")
            << "fa_IR" << R([](auto &l) { return l.syncLogoutUnsyncedWarning(); })
            << AppLocalizations::lookup("fa", "AF")->syncLogoutUnsyncedWarning();
        // Three texts run together without blanks: each name is in its own language and script,
        // even in the English catalogue.
        QTest::newRow("language names are one text everywhere")
            << "en_US" << R([](auto &l) { return l.dari() + l.pashto() + l.english(); })
            << "دریپښتوEnglish";
        QTest::newRow("fa pashto name")
            << "fa_AF" << R([](auto &l) { return l.pashto(); }) << "پښتو";
        QTest::newRow("en vbk in backupFileOpenFailed")
            << "en_US" << R([](auto &l) { return l.backupFileOpenFailed(); })
            << "The backup file could not be opened. Choose a valid .vbk file and try again.";
        QTest::newRow("fa delete")
            << "fa_AF" << R([](auto &l) { return l.deleteLabel(); }) << "حذف";
        QTest::newRow("fa synchronizationSubtitle joiners")
            << "fa_AF" << R([](auto &l) { return l.synchronizationSubtitle(); })
            << "همگام" + ZWNJ + "سازی اختیاری و سرتاسری رمزگذاری" + ZWNJ + "شده میان دستگاه" +
                   ZWNJ + "ها";
        QTest::newRow("ps phoneHint shared with Dari")
            << "ps_AF" << R([](auto &l) { return l.phoneHint(); }) << "افغانستان: 07… · ایران: 09…";
    }
    void names()
    {
        QFETCH(QString, locale);
        QFETCH(std::function<QString(const AppLocalizations &)>, read);
        QFETCH(QString, expected);
        QCOMPARE(read(catalogue(qPrintable(locale))), expected);
    }

    // A count alone: a Persian zero by itself reads as a bullet, so it is a dash there.
    void loneFigures_data()
    {
        QTest::addColumn<TextLanguage>("language");
        QTest::addColumn<qint64>("value");
        QTest::addColumn<QString>("shown");
        // The cast is needed: a bare 0 is an int, and QTest refuses a value whose type is not the
        // column's.
        QTest::newRow("dari zero") << TextLanguage::Dari << qint64(0) << QStringLiteral("\u2014");
        QTest::newRow("pashto zero") << TextLanguage::Pashto << qint64(0) << QStringLiteral("\u2014");
        QTest::newRow("english zero") << TextLanguage::English << qint64(0) << QStringLiteral("0");
        // The dash replaces the value zero, not the digit: ten keeps its ۰.
        QTest::newRow("dari ten") << TextLanguage::Dari << qint64(10) << QString::fromUtf8("۱۰");
        QTest::newRow("english ten") << TextLanguage::English << qint64(10) << QStringLiteral("10");
    }
    void loneFigures()
    {
        QFETCH(TextLanguage, language);
        QFETCH(qint64, value);
        QFETCH(QString, shown);
        QCOMPARE(loneFigure(language, value), shown);
    }
};

// Texts need no window, so a core application is enough and the test runs without a display.
QTEST_GUILESS_MAIN(tst_AppLocalizations)
#include "tst_app_localizations.moc"
