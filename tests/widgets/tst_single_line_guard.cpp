#include "support/widget_test_support.h"
#include "widgets/single_line_guard.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

class tst_SingleLineGuard : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        WidgetTestSupport::prepareApplication();
        SingleLineGuard::install(); // as the application does at start
    }

    // What a person pastes or types into any one-line field of any window.
    void pastedTexts_data()
    {
        QTest::addColumn<QString>("pasted");
        QTest::addColumn<QString>("shown");
        QTest::newRow("a line break") << "Ahmad\nKarimi" << "Ahmad Karimi";
        QTest::newRow("windows line breaks") << "Ahmad\r\n\r\nKarimi" << "Ahmad Karimi";
        QTest::newRow("a tab") << "A\tB" << "A B";
        QTest::newRow("a control character") << QString("A") + QChar(0x1B) + "B" << "AB";
        QTest::newRow("300 characters") << QString(300, QLatin1Char('x')) << QString(120, QLatin1Char('x'));
        QTest::newRow("a zero-width non-joiner stays") << QString::fromUtf16(u"سه\u200Cشنبه")
                                                       << QString::fromUtf16(u"سه\u200Cشنبه");
    }
    void pastedTexts()
    {
        QFETCH(QString, pasted);
        QFETCH(QString, shown);
        QWidget window;
        auto *field = new QLineEdit(&window);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QSignalSpy edits(field, &QLineEdit::textEdited);
        QGuiApplication::clipboard()->setText(pasted);
        field->setFocus();
        field->paste();
        QCOMPARE(field->text(), shown);
        // Listeners of the person's edits see the text as shown, last.
        QVERIFY(!edits.isEmpty());
        QCOMPARE(edits.last().first().toString(), shown);
        QCOMPARE(field->cursorPosition(), int(shown.size()));
    }

    // A password is compared, never shown: it stays as typed; a bound the page set stays; a
    // longer text the page put in a field before it showed is not cut.
    void fieldsTheRuleLeavesAlone()
    {
        QWidget window;
        auto *password = new QLineEdit(&window);
        password->setEchoMode(QLineEdit::Password);
        auto *bounded = new QLineEdit(&window);
        bounded->setMaxLength(10);
        auto *loaded = new QLineEdit(QString(200, QLatin1Char('n')), &window);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QGuiApplication::clipboard()->setText("a\tb");
        password->setFocus();
        password->paste();
        QCOMPARE(password->text(), QString("a\tb"));
        QCOMPARE(bounded->maxLength(), 10);
        QCOMPARE(loaded->text().size(), 200);
    }
};

QTEST_MAIN(tst_SingleLineGuard)
#include "tst_single_line_guard.moc"
