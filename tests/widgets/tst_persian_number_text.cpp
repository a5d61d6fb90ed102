/*
 * Checks that Latin digits are shown as Persian ones while letters, commas and the source text
 * stay as given, and that a new source text keeps the alignment.
 */
#include "widgets/persian_number_text.h"

#include <QTest>

class tst_PersianNumberText : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void showsPersianDigitsAndKeepsStyle()
    {
        PersianNumberText label("Balance 1,250");
        label.setAlignment(Qt::AlignRight);
        QCOMPARE(label.text(), u"Balance ۱,۲۵۰"_qs);
        QCOMPARE(label.sourceText(), QString("Balance 1,250"));
        label.setSourceText("07");
        QCOMPARE(label.text(), u"۰۷"_qs);
        QCOMPARE(label.alignment(), Qt::AlignRight);
    }
};

QTEST_MAIN(tst_PersianNumberText)
#include "tst_persian_number_text.moc"
