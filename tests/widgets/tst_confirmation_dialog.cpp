/*
 * Asks a delete question through askConfirmation and answers it by key, by click or by rejecting
 * the dialog. Each test starts the question as a watched task, finds the dialog that appeared over
 * the window, acts on it, and calls settle() before reading the result with get(). True means the
 * action was confirmed and false that it was cancelled. The destructive flag decides which button
 * is the default, which role the confirm button has and which colour it is drawn in.
 */
#include "support/task_watch.h"
#include "support/widget_test_support.h"
#include "widgets/confirmation_dialog.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>

namespace {

// The texts are Persian: a title and a question about deleting a transaction, with buttons for
// delete and cancel. They stay the same for the harmless case, so only the flag can change the
// dialog's behaviour.
Confirmation deleteQuestion(bool destructive)
{
    Confirmation question;
    question.title = QString::fromUtf8("حذف معامله");
    question.text = QString::fromUtf8("آیا از حذف این معامله اطمینان دارید؟");
    question.confirmText = QString::fromUtf8("حذف");
    question.cancelText = QString::fromUtf8("انصراف");
    question.destructive = destructive;
    return question;
}

// Callers check the pointer before they use it, so a dialog that did not open fails the test
// instead of crashing it.
ConfirmationDialog *openDialog(QWidget *window)
{
    return WidgetTestSupport::visibleDialog<ConfirmationDialog>(window);
}

} // namespace

class tst_ConfirmationDialog : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { WidgetTestSupport::prepareApplication(); }
    // The theme applies to the whole application, so a dark row would otherwise colour the tests
    // after it.
    void cleanup() { AppThemeApplier::apply(ThemeProvider::lightTheme()); }

    // Return on a destructive question answers Cancel; on a harmless one it confirms. Escape
    // always cancels. The answer is the same whichever button is drawn first in the direction.
    void keyboardAnswers_data()
    {
        QTest::addColumn<bool>("destructive");
        QTest::addColumn<Qt::LayoutDirection>("direction");
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("confirmed");
        QTest::newRow("destructive, Return, fa") << true << Qt::RightToLeft << int(Qt::Key_Return) << false;
        QTest::newRow("destructive, Enter, en") << true << Qt::LeftToRight << int(Qt::Key_Enter) << false;
        QTest::newRow("harmless, Return, fa") << false << Qt::RightToLeft << int(Qt::Key_Return) << true;
        QTest::newRow("harmless, Escape, en") << false << Qt::LeftToRight << int(Qt::Key_Escape) << false;
    }
    void keyboardAnswers()
    {
        QFETCH(bool, destructive);
        QFETCH(Qt::LayoutDirection, direction);
        QFETCH(int, key);
        QFETCH(bool, confirmed);
        QWidget window;
        window.setLayoutDirection(direction);
        window.resize(408, 700);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto watch = watchTask(askConfirmation(&window, deleteQuestion(destructive)));
        ConfirmationDialog *dialog = openDialog(&window);
        QVERIFY(dialog);
        QCOMPARE(dialog->layoutDirection(), direction);
        // The safe button is the one Return should press: Cancel when something would be
        // destroyed, the action itself otherwise.
        QPushButton *safe = destructive ? dialog->cancelButton() : dialog->confirmButton();
        QVERIFY(safe->isDefault());
        QVERIFY(!(destructive ? dialog->confirmButton() : dialog->cancelButton())->isDefault());
        // Focus arrives through the event loop, and the key below goes to whichever widget holds
        // it, so the test waits for the right one.
        QTRY_COMPARE(QApplication::focusWidget(), safe);
        auto *box = dialog->findChild<QDialogButtonBox *>();
        QCOMPARE(box->buttonRole(dialog->cancelButton()), QDialogButtonBox::RejectRole);
        // The role influences where the button box places the button, which is why the keyboard's
        // answer is tested apart from the drawing order.
        QCOMPARE(box->buttonRole(dialog->confirmButton()),
                 destructive ? QDialogButtonBox::DestructiveRole : QDialogButtonBox::AcceptRole);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(key));
        settle(watch);
        // For the first row Return reaches the default Cancel button and the answer is false; for
        // the harmless Return row it reaches the confirm button and is true.
        QCOMPARE(watch->get(), confirmed);
    }

    void clickingTheActionConfirms()
    {
        QWidget window;
        window.resize(408, 700);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto watch = watchTask(askConfirmation(&window, deleteQuestion(true)));
        ConfirmationDialog *dialog = openDialog(&window);
        QVERIFY(dialog);
        // QDialogButtonBox emits accepted() for accept and yes roles but not for a destructive
        // one, so this click confirms only if the dialog handles that button itself.
        QTest::mouseClick(dialog->confirmButton(), Qt::LeftButton);
        settle(watch);
        QVERIFY(watch->get());
        QTRY_VERIFY(!window.findChild<ConfirmationDialog *>()); // deleted after the answer
    }

    // Texts in the theme's colours, light and dark, and a dialog as tall as what it says at
    // either window width.
    void followsTheThemeAndFitsItsContent_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<int>("width");
        QTest::newRow("light 408") << false << 408;
        QTest::newRow("dark 408") << true << 408;
        QTest::newRow("dark 1200") << true << 1200;
    }
    void followsTheThemeAndFitsItsContent()
    {
        QFETCH(bool, dark);
        QFETCH(int, width);
        const AppTheme theme = dark ? ThemeProvider::darkTheme() : ThemeProvider::lightTheme();
        // Applied before the window and the dialog are made, so both are built under the theme
        // being tested.
        AppThemeApplier::apply(theme);
        QWidget window;
        window.setLayoutDirection(Qt::RightToLeft);
        window.resize(width, 800);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto watch = watchTask(askConfirmation(&window, deleteQuestion(true)));
        ConfirmationDialog *dialog = openDialog(&window);
        QVERIFY(dialog);
        QCOMPARE(dialog->titleLabel()->palette().color(QPalette::WindowText).rgb(),
                 theme.scheme.onSurface.rgb());
        QCOMPARE(dialog->textLabel()->palette().color(QPalette::WindowText).rgb(),
                 theme.scheme.onSurface.rgb());
        // The destructive action is drawn in the error colour, the page's surface behind all.
        const QImage image = dialog->confirmButton()->grab().toImage();
        // Three pixels down at half the width is in the button's fill, above its label, so no text
        // colour gets into the comparison.
        QCOMPARE(QColor(image.pixel(image.width() / 2, 3)).rgb(), theme.scheme.error.rgb());
        const int content = dialog->surfaceRect().height();
        // The window is 800 high, so a dialog stretched to fill it would be far over this limit.
        QVERIFY2(content < 260, qPrintable(QString::number(content)));
        QVERIFY(dialog->width() <= window.width());
        WidgetTestSupport::saveScreenshot(dialog, QStringLiteral("confirmation_dialog_%1_%2")
                                                      .arg(dark ? "dark" : "light")
                                                      .arg(width));
        // Rejecting from code must give the same answer as the Cancel button, and it lets the
        // watched task finish while the window still exists.
        dialog->reject();
        settle(watch);
        QVERIFY(!watch->get());
    }
};

QTEST_MAIN(tst_ConfirmationDialog)
#include "tst_confirmation_dialog.moc"
