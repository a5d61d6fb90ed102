/*
 * Checks how failures are put into words for the user in English, Dari and Pashto. Service codes
 * go through forCode, which gives a title, a message and a next step, or through forRefusalCode,
 * which gives one sentence; both answer nothing for a code they do not know. Free error text goes
 * through humanize, which passes on readable words and replaces technical ones. The last test
 * covers somethingWentWrong, the general failure dialog, and its button text.
 */
#include "l10n/friendly_message.h"

#include <QTest>

class tst_FriendlyMessage : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Rows give the full title but just the beginning of the next step, so the rest of that
    // sentence can be reworded without touching this table.
    void knownCodes_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("nextStepStart");
        QTest::newRow("denied, English") << "DEVICE_ACCESS_DENIED"
                                         << "en"
                                         << "Sign-in from this device was blocked"
                                         << "Sign in on an approved device";
        QTest::newRow("denied, Dari regional")
            << "DEVICE_ACCESS_DENIED"
            << "fa_AF" << QString::fromUtf8("ورود از این دستگاه انجام نشد")
            << QString::fromUtf8("از دستگاهی که قبلاً");
        // The locale is matched without regard to case, though the code is not:
        // unknownOrMissingCodesAnswerNothing expects a lower-case code to be refused.
        QTest::newRow("locale in capitals is Dari")
            << "DEVICE_NOT_FOUND"
            << "FA_AF" << QString::fromUtf8("دستگاه یافت نشد")
            << QString::fromUtf8("دوباره از یک دستگاه");
        QTest::newRow("Pashto") << "DEVICE_LIMIT_REACHED"
                                << "ps_AF" << QString::fromUtf8("د وسیلو حد پوره شوی")
                                << QString::fromUtf8("لومړی له پروفایل");
        QTest::newRow("en_US") << "INVALID_DEVICE_ID"
                               << "en_US"
                               << "The app must be updated"
                               << "Update to the latest version";
        // A language without texts of its own still gets a message, in English. The empty answer
        // is kept for unknown codes.
        QTest::newRow("German falls back to English") << "DEVICE_NOT_FOUND"
                                                      << "de"
                                                      << "Device not found"
                                                      << "Sign in from";
    }
    void knownCodes()
    {
        QFETCH(QString, code);
        QFETCH(QString, locale);
        QFETCH(QString, title);
        QFETCH(QString, nextStepStart);
        const auto message = FriendlyMessage::forCode(code, locale);
        // Must come first: the checks below read through the optional, and QVERIFY leaves the
        // function when it is empty.
        QVERIFY(message.has_value());
        QCOMPARE(message->title, title);
        QVERIFY2(message->nextStep.startsWith(nextStepStart), qPrintable(message->nextStep));
        QVERIFY(!message->message.isEmpty());
        // A refusal with a known code is a warning; somethingWentWrong reports an error.
        QCOMPARE(message->kind, AppMessageKind::warning);
    }

    // Non-joiners are invisible and easily lost when a text is edited or pasted. The words are
    // built from two halves with the joiner between them, so a text that lost it, or has a blank
    // in its place, fails.
    void dariTextsKeepTheirNonJoiners()
    {
        const QChar zwnj(0x200C);
        const auto denied = FriendlyMessage::forCode("DEVICE_ACCESS_DENIED", "fa_AF");
        QVERIFY(denied->message.contains(QString::fromUtf8("دستگاه") + zwnj +
                                         QString::fromUtf8("های")));
        QVERIFY(
            denied->message.contains(QString::fromUtf8("می") + zwnj + QString::fromUtf8("توانند")));
        QVERIFY(
            denied->nextStep.contains(QString::fromUtf8("کرده") + zwnj + QString::fromUtf8("اید")));
        const auto update = FriendlyMessage::forCode("INVALID_DEVICE_ID", "fa");
        QVERIFY(
            update->title.contains(QString::fromUtf8("به") + zwnj + QString::fromUtf8("روزرسانی")));
        // None after a letter that does not join the next one anyway (د here).
        QCOMPARE(denied->message,
                 QString::fromUtf8("این دستگاه هنوز برای حساب شما تایید نشده است. برای امنیت "
                                   "حساب، فقط دستگاه\u200Cهای تاییدشده می\u200Cتوانند وارد "
                                   "شوند."));
        // Compared in full because this text holds no joiner at all, which a search for single
        // words would not show.
        QCOMPARE(FriendlyMessage::forCode("DEVICE_NOT_FOUND", "fa_AF")->nextStep,
                 QString::fromUtf8("دوباره از یک دستگاه تاییدشده وارد شوید و دستگاه موردنظر را "
                                   "اضافه کنید."));
        // Pashto has none.
        const auto pashto = FriendlyMessage::forCode("DEVICE_ACCESS_DENIED", "ps");
        QVERIFY(!pashto->message.contains(zwnj));
    }

    // A null code, an empty one, one in the wrong case and an unknown one all give an empty
    // optional, so the caller has to supply its own wording.
    void unknownOrMissingCodesAnswerNothing()
    {
        QVERIFY(!FriendlyMessage::forCode(QString(), "en"));
        QVERIFY(!FriendlyMessage::forCode("device_access_denied", "en"));
        QVERIFY(!FriendlyMessage::forCode("SOMETHING_ELSE", "fa_AF"));
        QVERIFY(!FriendlyMessage::forCode("", "en"));
    }

    // The service words its refusals in English whatever the screen speaks: a refusal with a
    // known code reads as the catalogue's text in the screen's language.
    void refusalCodes_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("text");
        QTest::newRow("credentials, English")
            << "INVALID_CREDENTIALS" << "en" << "The phone number or password is incorrect.";
        QTest::newRow("credentials, Dari")
            << "INVALID_CREDENTIALS" << "fa_AF" << "شماره تلفن یا رمز عبور اشتباه است.";
        QTest::newRow("credentials, Pashto")
            << "INVALID_CREDENTIALS" << "ps" << "د تلیفون شمېره یا پټنوم ناسم دی.";
        QTest::newRow("two-step code, Dari") << "INVALID_2FA_CODE" << "fa" << "کد تأیید نامعتبر است";
        QTest::newRow("code, English")
            << "INVALID_CODE" << "en" << "The verification code is not valid.";
        QTest::newRow("code, Pashto") << "INVALID_CODE" << "ps" << "د تصدیق کوډ سم نه دی.";
        // Being shaped like the known codes is not enough. An empty expected text in this table
        // stands for no answer.
        QTest::newRow("other code") << "INVALID_PASSWORD" << "fa" << QString();
        QTest::newRow("lower case") << "invalid_credentials" << "en" << QString();
        QTest::newRow("no code") << QString() << "en" << QString();
    }

    void refusalCodes()
    {
        QFETCH(QString, code);
        QFETCH(QString, locale);
        QFETCH(QString, text);
        // value_or turns a missing answer into an empty string, which lets one comparison serve
        // known and unknown codes alike.
        QCOMPARE(FriendlyMessage::forRefusalCode(code, locale).value_or(QString()), text);
    }

    // Three outcomes are covered: blank input becomes a short request to try again, text that
    // looks technical becomes the generic sentence, and anything else is kept with the blanks
    // around it trimmed.
    void humanize_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("expected");
        const QString generic = "The operation could not be completed. Please try again.";
        QTest::newRow("trimmed") << "  Server busy \n"
                                 << "en"
                                 << "Server busy";
        QTest::newRow("blanks only, English") << "   "
                                              << "en"
                                              << "Please try again.";
        QTest::newRow("empty, Dari") << ""
                                     << "fa_AF" << QString::fromUtf8("لطفاً دوباره تلاش کنید.");
        QTest::newRow("blanks, Pashto") << " \t"
                                        << "ps_AF" << QString::fromUtf8("بیا هڅه وکړئ.");
        // An exception name marks the text as technical. The FormatException row below shows that
        // no colon has to follow it.
        QTest::newRow("exception name") << "SocketException: refused"
                                        << "en" << generic;
        QTest::newRow("error prefix") << "Error: boom"
                                      << "en" << generic;
        QTest::newRow("stack") << "see stack"
                               << "en" << generic;
        // A line beginning with the word "at" is taken for part of a stack trace.
        QTest::newRow("stack-trace line") << "at main.cpp:12"
                                          << "en" << generic;
        // "That failed" contains the letters "at" followed by a blank, so a plain substring search
        // would wrongly replace it.
        QTest::newRow("at inside a word stays") << "That failed"
                                                << "en"
                                                << "That failed";
        // The prefix is case-sensitive: "Error:" is replaced, "error:" passes through as written.
        QTest::newRow("lower-case error prefix stays") << "error: x"
                                                       << "en"
                                                       << "error: x";
        QTest::newRow("generic in Dari")
            << "FormatException"
            << "fa_AF"
            << QString::fromUtf8("در انجام این عملیات مشکلی رخ داد. لطفاً دوباره تلاش کنید.");
        QTest::newRow("generic in Pashto")
            << "Error: x"
            << "ps_AF" << QString::fromUtf8("عملیات بشپړ نه شول. بیا هڅه وکړئ.");
    }
    void humanize()
    {
        QFETCH(QString, input);
        QFETCH(QString, locale);
        QFETCH(QString, expected);
        QCOMPARE(FriendlyMessage::humanize(input, locale), expected);
    }

    // The dialog's message for a technical text is the same generic sentence that humanize gives,
    // under a fixed title and with no next step.
    void genericFailureDialog()
    {
        const FriendlyMessage en = FriendlyMessage::somethingWentWrong("Exception: x", "en");
        QCOMPARE(en.title, QString("Something went wrong"));
        QCOMPARE(en.message, QString("The operation could not be completed. Please try again."));
        QVERIFY(en.nextStep.isEmpty());
        QCOMPARE(en.kind, AppMessageKind::error);
        // The title depends on the locale, not on the failure's text: here the input is a harmless
        // "x".
        QCOMPARE(FriendlyMessage::somethingWentWrong("x", "fa_AF").title,
                 QString::fromUtf8("مشکلی پیش آمد"));
        QCOMPARE(FriendlyMessage::okText("ps_AF"), QString::fromUtf8("سمه ده"));
    }
};

QTEST_GUILESS_MAIN(tst_FriendlyMessage)
#include "tst_friendly_message.moc"
