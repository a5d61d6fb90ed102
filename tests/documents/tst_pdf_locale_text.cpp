/*
 * Checks how a language code turns into the wording of the PDF documents: the language itself, its
 * text direction, translated labels, wrapped table headers, names with the father's name, and the
 * footer label. Labels go in as Persian text, which serves as the lookup key, and come out in
 * English, Dari or Pashto. Nearly every test is a table of rows paired with a short function that
 * builds a PdfLocaleText from the code and compares its answers. The footer labels are the
 * exception: they are set through a static call and shared by objects of all languages.
 */
#include "documents/pdf/pdf_locale_text.h"

#include <QtTest>

class TestPdfLocaleText : public QObject
{
    Q_OBJECT

private slots:
    // The code is cut at the underscore and lower-cased: "en_US" gives "en", "PS" gives "ps". A
    // language that is neither English nor Pashto, such as "de", keeps its own code but has both
    // flags false.
    void language_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("language");
        QTest::addColumn<bool>("english");
        QTest::addColumn<bool>("pashto");
        QTest::newRow("en_US") << "en_US" << "en" << true << false;
        QTest::newRow("PS") << "PS" << "ps" << false << true;
        QTest::newRow("fa_AF") << "fa_AF" << "fa" << false << false;
        QTest::newRow("other") << "de" << "de" << false << false;
    }
    void language()
    {
        QFETCH(QString, code);
        QFETCH(QString, language);
        QFETCH(bool, english);
        QFETCH(bool, pashto);
        const PdfLocaleText text(code);
        QCOMPARE(text.language(), language);
        QCOMPARE(text.isEnglish(), english);
        QCOMPARE(text.isPashto(), pashto);
        // Right-to-left is the default: "de" gets it too, as just English reads left to right.
        QVERIFY(text.direction()
                == (english ? PdfTextDirection::LeftToRight : PdfTextDirection::RightToLeft));
        // The arguments stand in the order English, Dari, Pashto, and Dari is the fallback, so
        // "de" picks "F".
        QCOMPARE(text.pick("E", "F", "P"), english ? "E" : pashto ? "P" : "F");
    }

    void translate_data()
    {
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("english");
        QTest::addColumn<QString>("dari");
        QTest::addColumn<QString>("pashto");
        // The Persian key is not itself the Dari wording: even "fa" replaces this label with
        // another word.
        QTest::newRow("dari column rewrites") << "مانده" << "Balance" << "بیلانس" << "بیلانس";
        QTest::newRow("non-joiner key") << "همه دوره‌ها" << "All periods" << "همه دوره‌ها" << "ټولې دورې";
        QTest::newRow("non-joiner inside") << "باقی‌مانده" << "Balance" << "بیلانس" << "بیلانس";
        // The spelling with a plain space must lead to the same words as the one with the
        // zero-width non-joiner in the row above.
        QTest::newRow("spaced twin") << "باقی مانده" << "Balance" << "بیلانس" << "بیلانس";
        QTest::newRow("commission column") << "کمیشن" << "Commission" << "کمیشن" << "کمېشن";
        QTest::newRow("received") << "واریز" << "Received" << "رسید" << "ترلاسه";
        QTest::newRow("toman") << "تومان" << "Bank Toman" << "تومان بانکی" << "بانکي تومان";
        // A label that is no key as a whole is translated by its fragments, and what lies between
        // them stays: the digits remain Persian even in "Page ۱ of ۳".
        QTest::newRow("page label") << "صفحه ۱ از ۳" << "Page ۱ of ۳" << "صفحه ۱ از ۳" << "پاڼه ۱ له ۳";
        QTest::newRow("date range")
            << "بازه زمانی: از تاریخ ۱۴۰۳/۰۱/۰۱ تا تاریخ ۱۴۰۳/۰۱/۳۱"
            << "Date range: From ۱۴۰۳/۰۱/۰۱ to ۱۴۰۳/۰۱/۳۱"
            << "بازه زمانی: از تاریخ ۱۴۰۳/۰۱/۰۱ تا تاریخ ۱۴۰۳/۰۱/۳۱"
            << "د نېټې موده: له نېټې ۱۴۰۳/۰۱/۰۱ تر نېټې ۱۴۰۳/۰۱/۳۱";
        QTest::newRow("no row, no fragment") << "سلام" << "سلام" << "سلام" << "سلام";
        // A leading space is enough to miss the key, and the label then comes back untouched,
        // space included.
        QTest::newRow("not trimmed") << " مانده" << " مانده" << " مانده" << " مانده";
    }
    void translate()
    {
        QFETCH(QString, label);
        QFETCH(QString, english);
        QFETCH(QString, dari);
        QFETCH(QString, pashto);
        QCOMPARE(PdfLocaleText("en").translate(label), english);
        QCOMPARE(PdfLocaleText("fa").translate(label), dari);
        QCOMPARE(PdfLocaleText("ps").translate(label), pashto);
    }

    void headerLines_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("header");
        QTest::addColumn<int>("maximum");
        QTest::addColumn<QStringList>("lines");
        // The limit counts characters per line, spaces included. The first two words take 15, and
        // the third would make 22, over 18. With a limit of 11 the second word no longer fits
        // either (8 + 1 + 6 = 15), which gives three lines.
        QTest::newRow("receiver phone, 18") << "ps" << "تلفن گیرنده" << 18
                                            << QStringList({"د ترلاسه کوونکي", "تلیفون"});
        QTest::newRow("receiver phone, 11") << "ps" << "تلفن گیرنده" << 11
                                            << QStringList({"د ترلاسه", "کوونکي", "تلیفون"});
        QTest::newRow("receiver amount, 11") << "ps" << "مبلغ گیرنده" << 11
                                             << QStringList({"ترلاسه شوې", "اندازه"});
        QTest::newRow("long word stays whole") << "ps" << "ابابابابابابابابا" << 4
                                               << QStringList({"ابابابابابابابابا"});
        // Wrapping applies to Pashto: the Dari header has 11 characters and stays on one line
        // despite a limit of 4.
        QTest::newRow("dari is one line") << "fa" << "تلفن گیرنده" << 4 << QStringList({"تلفن گیرنده"});
        QTest::newRow("english is one line") << "en" << "تلفن گیرنده" << 4 << QStringList({"Receiver phone"});
    }
    void headerLines()
    {
        QFETCH(QString, language);
        QFETCH(QString, header);
        QFETCH(int, maximum);
        QFETCH(QStringList, lines);
        QCOMPARE(PdfLocaleText(language).tableHeaderLines(header, maximum), lines);
    }

    // In Pashto this one header gets a smaller size, 7.5 instead of 9, and breaks as with a limit
    // of 18 above.
    void denseReceiverPhoneHeader()
    {
        const PdfLocaleText pashto("ps");
        QVERIFY(pashto.isDenseReceiverPhoneHeader("تلفن گیرنده"));
        QCOMPARE(pashto.transactionTableHeaderFontSize("تلفن گیرنده"), 7.5);
        QCOMPARE(pashto.transactionTableHeaderLines("تلفن گیرنده"),
                 QStringList({"د ترلاسه کوونکي", "تلیفون"}));
        QCOMPARE(pashto.transactionTableHeaderFontSize("مبلغ گیرنده"), 9.0);
        QVERIFY(!PdfLocaleText("fa").isDenseReceiverPhoneHeader("تلفن گیرنده"));
    }

    void personWithFather_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("father");
        QTest::addColumn<QString>("expected");
        QTest::newRow("english") << "en" << " احمد " << "محمود" << "احمد, child of محمود";
        QTest::newRow("pashto") << "ps" << "احمد" << "محمود" << "احمد د محمود زوی";
        QTest::newRow("dari") << "fa" << "احمد" << "محمود" << "احمد ولد محمود";
        // A father already in the name is replaced by the given one, not followed by a second.
        QTest::newRow("name already has a father") << "fa" << "احمد ولد کریم" << "محمود" << "احمد ولد محمود";
        // A father of blanks counts as none, and the name is still trimmed. A blank name gives an
        // empty result even when a father is known.
        QTest::newRow("empty father") << "en" << " احمد " << "  " << "احمد";
        QTest::newRow("empty name") << "fa" << " " << "محمود" << "";
    }
    void personWithFather()
    {
        QFETCH(QString, language);
        QFETCH(QString, name);
        QFETCH(QString, father);
        QFETCH(QString, expected);
        QCOMPARE(PdfLocaleText(language).personWithFather(name, father), expected);
    }

    // The setter takes English, Dari, Pashto in that order. The labels outlive this function
    // because they are static, so a test added after it would see these values.
    void footerContactLabelIsASetting()
    {
        PdfLocaleText::setFooterContactLabels("Office | Phone:", "دفتر | تلفن:", "دفتر | تلیفون:");
        QCOMPARE(PdfLocaleText("en").footerContactLabel(), QStringLiteral("Office | Phone:"));
        QCOMPARE(PdfLocaleText("ps").footerContactLabel(), QStringLiteral("دفتر | تلیفون:"));
        QCOMPARE(PdfLocaleText("fa").footerContactLabel(), QStringLiteral("دفتر | تلفن:"));
    }
};

QTEST_GUILESS_MAIN(TestPdfLocaleText)
#include "tst_pdf_locale_text.moc"
