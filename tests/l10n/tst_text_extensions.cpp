/*
 * Checks how a catalogue's text groups choose between English, Dari and Pashto, and what their
 * texts look like once values are put in. The first test builds catalogues whose language and
 * locale name disagree, to show that the name decides. The picker is tried with a catalogue and
 * with a plain QLocale, province names go through three looked-up catalogues, and the builder rows
 * each carry their own call as a function object. The tables live in the _data slots, and the slot
 * of the same base name runs once for each row.
 */
#include "l10n/app_localizations.h"
#include "l10n/archive_localizations.h"
#include "l10n/client_report_localizations.h"
#include "l10n/core_localizations.h"
#include "l10n/e2ee_client_localizations.h"
#include "l10n/report_localizations.h"
#include "l10n/three_form_picker.h"

#include <QTest>

class tst_TextExtensions : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // The groups choose by the lower-cased locale name, whatever the catalogue's own texts.
    void groupRuleReadsTheLocaleName_data()
    {
        QTest::addColumn<QString>("localeName");
        QTest::addColumn<QString>("retry");
        QTest::addColumn<QString>("appLocked");
        QTest::newRow("fa_AF") << "fa_AF"
                               << "تلاش دوباره"
                               << "وندری مل قفل است";
        // Same expectations as "fa_AF": the name is lower-cased before the choice, so capitals
        // make no difference.
        QTest::newRow("capitals FA_AF") << "FA_AF"
                                        << "تلاش دوباره"
                                        << "وندری مل قفل است";
        // The language part is enough, and no country is needed.
        QTest::newRow("plain fa") << "fa"
                                  << "تلاش دوباره"
                                  << "وندری مل قفل است";
        QTest::newRow("ps_AF") << "ps_AF"
                               << "بیا هڅه وکړئ"
                               << "وندري مل تړل شوی";
        QTest::newRow("en") << "en"
                            << "Try again"
                            << "Vandri Mel is locked";
        // Any fallback other than English would fail here, since "de" is neither of the two
        // translated languages.
        QTest::newRow("unknown name is English") << "de_DE"
                                                 << "Try again"
                                                 << "Vandri Mel is locked";
    }
    void groupRuleReadsTheLocaleName()
    {
        QFETCH(QString, localeName);
        QFETCH(QString, retry);
        QFETCH(QString, appLocked);
        // The catalogue's own language deliberately disagrees: only the name counts.
        const AppLocalizations catalogue(TextLanguage::English, localeName);
        QCOMPARE(catalogue.archive().retry(), retry);
        QCOMPARE(catalogue.core().appLocked(), appLocked);
        // The expected letter is worked out from the row's retry text: "Try again" means "e", a
        // text starting with "تلاش" means "f", and what remains is Pashto, "p". A new row in
        // another language would need another branch here.
        QCOMPARE(ThreeFormPicker::t(catalogue, "e", "f", "p"), retry == "Try again" ? QString("e")
                                                               : retry.startsWith("تلاش") ? "f"
                                                                                          : "p");
    }

    void pickerByLocale_data()
    {
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<QString>("picked");
        QTest::newRow("fa_AF") << QLocale(QLocale::Persian, QLocale::Afghanistan) << "f";
        // Iran gives the same form as Afghanistan, so the language decides and not the country.
        QTest::newRow("fa_IR") << QLocale(QLocale::Persian, QLocale::Iran) << "f";
        QTest::newRow("ps_AF") << QLocale(QLocale::Pashto, QLocale::Afghanistan) << "p";
        QTest::newRow("en_US") << QLocale(QLocale::English, QLocale::UnitedStates) << "e";
        QTest::newRow("German") << QLocale(QLocale::German, QLocale::Germany) << "e";
    }
    void pickerByLocale()
    {
        QFETCH(QLocale, locale);
        QFETCH(QString, picked);
        // This overload takes a QLocale where the test above passes a catalogue; both have to give
        // the same three-way choice.
        QCOMPARE(ThreeFormPicker::t(locale, "e", "f", "p"), picked);
    }

    void provinceName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("en");
        QTest::addColumn<QString>("fa");
        QTest::addColumn<QString>("ps");
        QTest::newRow("Kandahar") << "قندهار"
                                  << "Kandahar"
                                  << "قندهار"
                                  << "کندهار";
        // The key is the Dari name as stored, here the single word "وردک", while English and
        // Pashto answer with the two-word name. The key therefore can't be derived from the other
        // columns.
        QTest::newRow("Maidan Wardak") << "وردک"
                                       << "Maidan Wardak"
                                       << "وردک"
                                       << "میدان وردګ";
        QTest::newRow("Kunar") << "کنر"
                               << "Kunar"
                               << "کنر"
                               << "کونړ";
        // A name without an entry comes back as it is in all three languages, so a caller still
        // has something to show.
        QTest::newRow("outside the table") << "تهران"
                                           << "تهران"
                                           << "تهران"
                                           << "تهران";
        QTest::newRow("empty") << ""
                               << ""
                               << ""
                               << "";
    }
    void provinceName()
    {
        QFETCH(QString, name);
        QFETCH(QString, en);
        QFETCH(QString, fa);
        QFETCH(QString, ps);
        QCOMPARE(AppLocalizations::lookup("en", "US")->core().provinceName(name), en);
        QCOMPARE(AppLocalizations::lookup("fa", "AF")->core().provinceName(name), fa);
        QCOMPARE(AppLocalizations::lookup("ps", "AF")->core().provinceName(name), ps);
    }

    void builders_data()
    {
        QTest::addColumn<QString>("localeName");
        // The column holds a callable, which lets one test body cover methods with different
        // arguments. QFETCH in builders() has to name exactly this type, because Qt Test checks
        // the fetched type against the column's.
        QTest::addColumn<std::function<QString(const AppLocalizations &)>>("build");
        QTest::addColumn<QString>("expected");
        using B = std::function<QString(const AppLocalizations &)>;
        // The lambda is wrapped in B because the row's << operator takes the type of its operand,
        // and a bare lambda would not match the column type. The text itself has one fixed form,
        // so 1 gives "1 minutes".
        QTest::newRow("en minutes has no singular")
            << "en" << B([](auto &l) { return l.core().minutes(1); }) << "1 minutes";
        // Numbers passed as integers appear in Western digits, even inside Pashto and Dari
        // sentences.
        QTest::newRow("ps waitSeconds")
            << "ps_AF" << B([](auto &l) { return l.core().waitSeconds(30); })
            << "30 ثانیې انتظار وکړئ.";
        // The joiner is written as an escape because it would be invisible in the source, yet the
        // comparison fails if it is absent.
        QTest::newRow("fa cannotOpenApp")
            << "fa_AF" << B([](auto &l) { return l.core().cannotOpenApp("واتساپ"); })
            << "نمی\u200Cتوان واتساپ را باز کرد. لطفاً مطمئن شوید برنامه نصب شده است.";
        QTest::newRow("fa welcomeMr")
            << "fa_AF" << B([](auto &l) { return l.core().welcomeMr("احمد"); })
            << "خوش آمدید آقای احمد";
        QTest::newRow("ps dashboardFromClients")
            << "ps_AF" << B([](auto &l) { return l.core().dashboardFromClients(12); })
            << "د 12 پېرودونکو ټول ترلاسه کېدونکي";
        // The two ends are inserted in the order given and not sorted: "B" and "A" give "B to A".
        QTest::newRow("en reportBetween keeps the order")
            << "en" << B([](auto &l) { return l.report().reportBetween("B", "A"); }) << "B to A";
        // The ends arrive as finished text, so their Persian digits pass through untouched, unlike
        // the integer arguments.
        QTest::newRow("fa reportBetween")
            << "fa_AF" << B([](auto &l) { return l.report().reportBetween("۱", "۲"); }) << "۱ تا ۲";
        QTest::newRow("ps reportBetween")
            << "ps_AF" << B([](auto &l) { return l.report().reportBetween("۱", "۲"); }) << "۱ تر ۲";
        QTest::newRow("ps reportFrom")
            << "ps_AF" << B([](auto &l) { return l.report().reportFrom("۱۴۰۳"); }) << "له ۱۴۰۳ څخه";
        QTest::newRow("fa reportPendingNotice")
            << "fa_AF" << B([](auto &l) { return l.report().reportPendingNotice(2); })
            << "2 معامله در انتظار تایید است و در محاسبات شامل نشده است.";
        QTest::newRow("fa scope archived")
            << "fa_AF" << B([](auto &l) { return l.report().reportPeriodScope("archived"); })
            << "دوره\u200Cهای بایگانی\u200Cشده";
        QTest::newRow("en scope current")
            << "en" << B([](auto &l) { return l.report().reportPeriodScope("current"); })
            << "Current period";
        QTest::newRow("ps scope all")
            << "ps_AF" << B([](auto &l) { return l.report().reportPeriodScope("all"); })
            << "ټولې دورې";
        // Scope names are compared with their case. "current" gives "Current period", but
        // "Current" matches no known scope and falls to all periods.
        QTest::newRow("en other scope name is all periods")
            << "en" << B([](auto &l) { return l.report().reportPeriodScope("Current"); })
            << "All periods";
        // The arguments are the amount in words, the amount in digits, the currency and the
        // direction. True means the client received the money.
        QTest::newRow("en transactionDescription received") << "en" << B([](auto &l) {
            return l.clientReport().transactionDescription("ten", "10", "Dollar", true);
        }) << "Your account received ten (10) Dollar.";
        // With false the whole sentence changes and the amount moves to the front, so the two
        // directions can't share a pattern with one word swapped.
        QTest::newRow("en transactionDescription paid") << "en" << B([](auto &l) {
            return l.clientReport().transactionDescription("ten", "10", "Dollar", false);
        }) << "ten (10) Dollar was paid from your account.";
        QTest::newRow("fa transactionDescription received") << "fa_AF" << B([](auto &l) {
            return l.clientReport().transactionDescription("ده", "۱۰", "دالر", true);
        }) << "مشتری عزیز، مبلغ ده (۱۰) دالر به حساب شما رسید شد.";
        QTest::newRow("ps transactionAmount paid")
            << "ps_AF" << B([](auto &l) { return l.clientReport().transactionAmount(false); })
            << "ورکړل شوې اندازه";
        QTest::newRow("en allTransactionsFor")
            << "en" << B([](auto &l) { return l.clientReport().allTransactionsFor("Ali"); })
            << "All transactions — Ali";
        QTest::newRow("ps e2eeDeviceAccessTitle")
            << "ps_AF" << B([](auto &l) { return l.e2eeClient().e2eeDeviceAccessTitle(); })
            << "باوري وسيلې";
    }
    void builders()
    {
        QFETCH(QString, localeName);
        QFETCH(std::function<QString(const AppLocalizations &)>, build);
        QFETCH(QString, expected);
        // Here the language is derived from the name, so the two agree, unlike in
        // groupRuleReadsTheLocaleName().
        const AppLocalizations catalogue(textLanguageForLocaleName(localeName), localeName);
        QCOMPARE(build(catalogue), expected);
    }
};

QTEST_GUILESS_MAIN(tst_TextExtensions)
#include "tst_text_extensions.moc"
