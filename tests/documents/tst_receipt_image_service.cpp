/*
 * Checks receipt images in three stages: the plan of card elements with their order and texts, the
 * painted picture, and the PNG file in the temporary folder. deposit and transfer supply the data,
 * and the cases change single fields of them. cardPlan can be compared as plain data, while
 * placement is read from the pixels of renderReceipt. generateReceiptPngFor writes below
 * QDir::tempPath(), so TMPDIR is state shared by the tests: initTestCase points it at m_tmp, and a
 * test that moves it puts it back before its checks.
 */
#include "documents/receipt_image_service.h"

#include "utils/file_name_text.h"

#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <qcoro/qcorotask.h>

namespace {

// A deposit with address and note filled in and the receiver fields left alone. It returns a fresh
// copy, so a test may change it freely.
ReceiptImageData deposit()
{
    ReceiptImageData d;
    d.shopName = QStringLiteral("صرافی کابل");
    d.accountName = QStringLiteral("احمد ولد محمود");
    d.isDeposit = true;
    d.amount = QStringLiteral("۱۲,۵۰۰");
    d.amountInWords = QStringLiteral("دوازده هزار و پنجصد");
    d.currency = QStringLiteral("افغانی");
    d.date = QStringLiteral("۱۴۰۳/۰۱/۰۵");
    d.time = QStringLiteral("۱۴:۳۰");
    // The flags after the text are isPositive and isZero: one line above zero, one below with both
    // false, and one at zero.
    d.balanceLines = {{QStringLiteral("۱۲,۵۰۰  افغانی"), true, false},
                      {QStringLiteral("\u202A-۳۰۰\u202C  دالر"), false, false},
                      {QStringLiteral("۰  تومان بانکی"), false, true}};
    d.address = QStringLiteral("کابل، شهر نو، سرک چهارم");
    d.note = QStringLiteral("پرداخت قسط دوم");
    return d;
}

// Builds on deposit, so shop, account, date, time, balance lines and address are the same. The
// receiver rows need both isDeposit = false and the receiver fields; the note is reset, so the
// plan has no note element.
ReceiptImageData transfer()
{
    ReceiptImageData d = deposit();
    d.isDeposit = false;
    d.amount = QStringLiteral("۱,۰۰۰");
    d.amountInWords = QStringLiteral("یک هزار");
    d.currency = QStringLiteral("دالر");
    d.receiverName = QStringLiteral("کریم ولد رحیم");
    d.receiverAmount = QStringLiteral("۷۰,۰۰۰");
    d.receiverCurrency = QStringLiteral("افغانی");
    d.note.reset();
    return d;
}

// Turns a plan into readable names, so that a failed comparison shows which element is out of
// place.
QStringList kinds(const QList<ReceiptCardElement> &plan)
{
    // Indexed by the number of the element's kind: the names have to stay in the order of that
    // enum, and a new kind needs its name at the same position.
    static const char *names[] = {"title", "row", "amountPanel", "balance", "address",
                                  "divider", "description", "note"};
    QStringList out;
    for (const auto &e : plan)
        out << QString::fromLatin1(names[int(e.kind)]);
    return out;
}

} // namespace

// Lets the struct travel through a test data column, which stores its values as QVariant.
Q_DECLARE_METATYPE(ReceiptImageData)

class tst_ReceiptImageService : public QObject
{
    Q_OBJECT
private:
    // Holds the files the tests write and is deleted with them when the test object goes.
    QTemporaryDir m_tmp;

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_tmp.isValid());
        qputenv("TMPDIR", m_tmp.path().toUtf8());
        // Proves that the variable took effect before a test writes a file. canonicalPath resolves
        // symbolic links, so the comparison also holds where the temporary folder is reached
        // through one.
        QCOMPARE(QDir::tempPath(), QDir(m_tmp.path()).canonicalPath());
    }

    void fileStem_data()
    {
        QTest::addColumn<QString>("shop");
        QTest::addColumn<QString>("stem");
        // Blanks and "#" are dropped while letters and the digit stay: "Kabul Exchange #2" becomes
        // KabulExchange2.
        QTest::newRow("Latin with blanks, sign, digit") << "Kabul Exchange #2" << "receipt_KabulExchange2";
        // No character of a Persian name is kept, so the stem falls back to "transaction", as it
        // does for an empty name.
        QTest::newRow("Persian only") << u"صرافی کابل"_qs << "receipt_transaction";
        // Dots, slashes and the backslash go, leaving "ab": a shop name cannot lead the file into
        // another folder.
        QTest::newRow("path characters") << "../..\\a/b" << "receipt_ab";
        QTest::newRow("empty") << "" << "receipt_transaction";
    }
    void fileStem()
    {
        QFETCH(QString, shop);
        QTEST(ReceiptImageService::fileStem(shop), "stem");
    }

    // Two receipts of one shop never share a file: the first is not replaced before it is sent.
    void everyReceiptGetsItsOwnFile()
    {
        ReceiptImageData first = deposit();
        first.shopName = QStringLiteral("Kabul Exchange #2");
        ReceiptImageData second = transfer();
        // The same shop gives both receipts the same stem, so only the part after it can tell the
        // files apart.
        second.shopName = first.shopName;
        const auto a = QCoro::waitFor(ReceiptImageService::generateReceiptPngFor("fa", first));
        const auto b = QCoro::waitFor(ReceiptImageService::generateReceiptPngFor("fa", second));
        // Both results have to hold a value before they are dereferenced below.
        QVERIFY(a && b);
        QVERIFY(a->filePath != b->filePath);
        for (const QString &path : {a->filePath, b->filePath}) {
            const QFileInfo info(path);
            QCOMPARE(info.absolutePath(), QDir::tempPath());
            QVERIFY(info.fileName().startsWith(QStringLiteral("receipt_KabulExchange2_")));
            QVERIFY(info.fileName().endsWith(QStringLiteral(".png")));
            QImageReader reader(path);
            QCOMPARE(reader.format(), QByteArray("png"));
            // The width is fixed; only the height follows the content.
            QCOMPARE(reader.size().width(), 1140);
        }
        // A deposit and a transfer differ in height (receiver rows, note): each file holds its own.
        QVERIFY(QImageReader(a->filePath).size() != QImageReader(b->filePath).size());
    }

    // A 300-letter shop name once made a name the file system refused, and no image at all.
    void longShopNameStillGivesAFile()
    {
        ReceiptImageData data = deposit();
        // 5 letters times 60 make 300. With "receipt_" (8), "_" and ten characters (11) and ".png"
        // (4) the full name would take 323 bytes.
        data.shopName = QStringLiteral("Kabul").repeated(60);
        const auto made = QCoro::waitFor(ReceiptImageService::generateReceiptPngFor("en", data));
        QVERIFY(made);
        const QString name = QFileInfo(made->filePath).fileName();
        // Compared in UTF-8 bytes, the unit of the limit, not in characters.
        QVERIFY(name.toUtf8().size() <= FileNameText::maxNameBytes(QDir::tempPath()));
        QVERIFY(name.startsWith(QStringLiteral("receipt_KabulKabul")));
        // The shortening has to come out of the shop name: the ten characters that keep files
        // apart and the extension must survive whole.
        QVERIFY(QRegularExpression(QStringLiteral("_[0-9a-z]{10}\\.png\\z")).match(name).hasMatch());
        QCOMPARE(QImageReader(made->filePath).format(), QByteArray("png"));
    }

    void unsupportedLocaleGivesNothing()
    {
        // An unknown locale gives a null image here, and no result and no file name from the call
        // below.
        QVERIFY(ReceiptImageService::renderReceipt(QStringLiteral("de"), deposit()).isNull());
        const auto none = QCoro::waitFor(ReceiptImageService::generateReceiptPngFor("de", deposit()));
        QVERIFY(!none);
    }

    // A temporary folder that is named but missing is made, and the receipt written there.
    void missingFolderIsMade()
    {
        const QString missing = m_tmp.filePath(QStringLiteral("fresh/account/tmp"));
        qputenv("TMPDIR", missing.toUtf8());
        const auto made = QCoro::waitFor(ReceiptImageService::generateReceiptPngFor("en", deposit()));
        // Restored before the first check, because a failed QVERIFY returns at once and would
        // leave the later tests with this folder.
        qputenv("TMPDIR", m_tmp.path().toUtf8());
        QVERIFY(made);
        // canonicalPath is empty for a folder that does not exist, so this also shows that all
        // three levels were made.
        QCOMPARE(QFileInfo(made->filePath).absolutePath(), QDir(missing).canonicalPath());
        QVERIFY(QImageReader(made->filePath).canRead());
    }

    void unwritableFolderGivesNothing()
    {
        // A file in the folder's place, and a folder that cannot be made below a file.
        const QString notAFolder = m_tmp.filePath(QStringLiteral("plain-file"));
        QFile file(notAFolder);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        for (const QString &dir : {notAFolder, notAFolder + QStringLiteral("/receipts")}) {
            qputenv("TMPDIR", dir.toUtf8());
            const auto none =
                QCoro::waitFor(ReceiptImageService::generateReceiptPngFor("en", deposit()));
            // Put back in every round, ahead of the check that may leave the loop.
            qputenv("TMPDIR", m_tmp.path().toUtf8());
            QVERIFY(!none);
        }
        // A file name joined to an empty folder path would start at "/", so the root folder is
        // searched for stray receipts.
        QVERIFY(QDir(QStringLiteral("/")).entryList({QStringLiteral("receipt_*.png")}).isEmpty());
    }

    void plan_data()
    {
        QTest::addColumn<ReceiptImageData>("data");
        QTest::addColumn<QStringList>("order");

        const ReceiptImageData d = deposit();
        // The two rows are date and account; the receiver rows would follow the amount panel.
        QTest::newRow("transaction receipt")
            << d << QStringList{"title", "row", "row", "amountPanel", "divider", "description",
                                "balance", "note", "address"};
        ReceiptImageData noExtras = d;
        noExtras.balanceLines.clear();
        // Text made of blanks or tabs counts as absent, so neither note nor address gets an
        // element.
        noExtras.note = QStringLiteral("   ");
        noExtras.address = QStringLiteral(" \t");
        QTest::newRow("no balance, blank note and address")
            << noExtras << QStringList{"title", "row", "row", "amountPanel", "divider", "description"};
        QTest::newRow("withdrawal with receiver rows")
            << transfer() << QStringList{"title", "row", "row", "amountPanel", "row", "row",
                                         "divider", "description", "balance", "address"};
        // Receiver fields alone are not enough: with isDeposit still true they add no rows.
        ReceiptImageData depositWithReceiver = d;
        depositWithReceiver.receiverName = QStringLiteral("کریم");
        depositWithReceiver.receiverAmount = QStringLiteral("۱");
        QTest::newRow("deposit hides receiver rows")
            << depositWithReceiver << QStringList{"title", "row", "row", "amountPanel", "divider",
                                                  "description", "balance", "note", "address"};
        ReceiptImageData balance = d;
        // Without the amount panel the balance moves up to its place, ahead of the divider.
        balance.showAmountPanel = false;
        balance.balanceBeforeDescription = true;
        balance.addressAtEnd = true;
        balance.description = QStringLiteral("بیلانس شما");
        QTest::newRow("balance receipt: address at the end")
            << balance << QStringList{"title", "row", "row", "balance", "divider", "description",
                                      "note", "address"};
        // Differs from the row above in addressAtEnd only. With the balance first, the flag
        // decides whether the address follows the balance or comes after the note.
        ReceiptImageData early = balance;
        early.addressAtEnd = false;
        QTest::newRow("balance first, address before the divider")
            << early << QStringList{"title", "row", "row", "balance", "address", "divider",
                                    "description", "note"};
    }
    void plan()
    {
        QFETCH(ReceiptImageData, data);
        QTEST(kinds(ReceiptImageService::cardPlan(QStringLiteral("en"), data)), "order");
    }

    void planTexts()
    {
        // Positions in a transfer plan: 0 title, 1 date, 2 account, 3 amount panel, 4 receiver, 5
        // receiver amount, 6 divider, 7 description.
        ReceiptImageData d = transfer();
        d.time.clear();
        d.receiverCurrency.reset();
        const auto plan = ReceiptImageService::cardPlan(QStringLiteral("en"), d);
        QCOMPARE(plan[1].label, QStringLiteral("Date and time"));
        QCOMPARE(plan[1].value, d.date); // no " - " without a time
        QCOMPARE(plan[2].label, QStringLiteral("Account"));
        QCOMPARE(plan[4].label, QStringLiteral("Receiver"));
        QCOMPARE(plan[5].label, QStringLiteral("Receiver amount"));
        QCOMPARE(plan[5].value, QStringLiteral("۷۰,۰۰۰  ")); // two blanks, no currency
        QCOMPARE(plan[7].value,
                 QStringLiteral("یک هزار (۱,۰۰۰) دالر was paid from your account."));

        ReceiptImageData withoutReceiverAmount = transfer();
        // Without the amount its row is left out, not shown empty: date, account and receiver make
        // 3 rows where there were 4.
        withoutReceiverAmount.receiverAmount.reset();
        QCOMPARE(kinds(ReceiptImageService::cardPlan(QStringLiteral("en"), withoutReceiverAmount))
                     .count(QStringLiteral("row")),
                 3);

        // A locale with a region gets the Dari texts. This deposit has no receiver rows, so the
        // description sits at position 5, not 7.
        const auto dari = ReceiptImageService::cardPlan(QStringLiteral("fa_AF"), deposit());
        QCOMPARE(dari[1].value, QStringLiteral("۱۴۰۳/۰۱/۰۵ - ۱۴:۳۰"));
        QCOMPARE(dari[1].label, QStringLiteral("تاریخ و ساعت"));
        QCOMPARE(dari[2].label, QStringLiteral("حساب"));
        QCOMPARE(dari[5].value,
                 QStringLiteral("مشتری عزیز، مبلغ دوازده هزار و پنجصد (۱۲,۵۰۰) افغانی به حساب شما رسید شد."));
        // The address comes last in a deposit plan, so last() is its label.
        const auto pashto = ReceiptImageService::cardPlan(QStringLiteral("ps"), deposit());
        QCOMPARE(pashto.last().label, QStringLiteral("پته"));
    }

    // The amount panel's chip sits at the end side: right in English, left in Dari; the
    // balance dots at the start side. Checked on the painted pixels.
    void rightToLeftPlacement_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<bool>("rtl");
        QTest::newRow("en") << "en" << false;
        QTest::newRow("fa") << "fa" << true;
        QTest::newRow("ps") << "ps" << true;
    }
    void rightToLeftPlacement()
    {
        QFETCH(QString, locale);
        QFETCH(bool, rtl);
        ReceiptImageData d = deposit();
        // A single positive line, so the balance dot to be found is the green one.
        d.balanceLines = {{QStringLiteral("۱۲,۵۰۰  افغانی"), true, false}};
        // In this format a pixel is one 32-bit QRgb value, which the cast of the scan line and the
        // comparison with 0xFF15803D below rely on.
        const QImage image = ReceiptImageService::renderReceipt(locale, d)
                                 .convertToFormat(QImage::Format_ARGB32);
        QVERIFY(!image.isNull());
        QCOMPARE(image.width(), 1140);
        // Solid accent green of the chip (0xFF15803D) and the balance dot (0xFF16A34A).
        int chipLeft = image.width(), chipRight = -1, dotLeft = image.width(), dotRight = -1;
        // The left bounds start at the image width and the right ones at -1, so the first hit
        // replaces both. A colour that is not found leaves -1, which the check after the loop
        // catches. Blended edge pixels do not match exactly and are passed over.
        for (int y = 0; y < image.height(); ++y) {
            const QRgb *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
            for (int x = 0; x < image.width(); ++x) {
                if (line[x] == 0xFF15803D) {
                    chipLeft = std::min(chipLeft, x);
                    chipRight = std::max(chipRight, x);
                } else if (line[x] == 0xFF16A34A) {
                    dotLeft = std::min(dotLeft, x);
                    dotRight = std::max(dotRight, x);
                }
            }
        }
        QVERIFY(chipRight >= 0 && dotRight >= 0);
        // The chip's own pixels: those of the chip box cover a wide stretch on its side.
        const int middle = image.width() / 2;
        // At 1140 pixels middle is 570, so the limits are 285 and 855: each element has to reach
        // into the outer quarter on its side.
        if (rtl) {
            QVERIFY2(chipLeft < middle / 2, qPrintable(QString::number(chipLeft)));
            QVERIFY2(dotRight > middle + middle / 2, qPrintable(QString::number(dotRight)));
        } else {
            QVERIFY2(chipRight > middle + middle / 2, qPrintable(QString::number(chipRight)));
            QVERIFY2(dotLeft < middle / 2, qPrintable(QString::number(dotLeft)));
        }
        // With the variable set, the full deposit and transfer receipts are also saved per locale
        // for a look by eye; otherwise this step is skipped.
        const QByteArray grabDir = qgetenv("VANDRIMEL_GRAB_DIR");
        if (!grabDir.isEmpty()) {
            ReceiptImageService::renderReceipt(locale, deposit())
                .save(QString::fromUtf8(grabDir) + "/receipt-deposit-" + locale + ".png");
            ReceiptImageService::renderReceipt(locale, transfer())
                .save(QString::fromUtf8(grabDir) + "/receipt-transfer-" + locale + ".png");
        }
    }
};

// Painting text needs fonts and so a QGuiApplication, which the guiless macro would not create.
QTEST_MAIN(tst_ReceiptImageService)
#include "tst_receipt_image_service.moc"
