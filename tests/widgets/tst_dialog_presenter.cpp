#include "widgets/dialog_presenter.h"

#include "support/task_watch.h"
#include "support/widget_test_support.h"
#include "widgets/modal_barrier.h"
#include "widgets/rounded_surface_dialog.h"

#include <QDialog>
#include <QPainter>
#include <QPointer>
#include <QTest>

namespace {

// A page whose look depends on its width, as a page laid out anew on a narrow window does.
class WidthColouredWindow : public QWidget
{
protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter(this).fillRect(rect(), width() > 600 ? QColor(Qt::blue) : QColor(Qt::green));
    }
};

} // namespace

class tst_DialogPresenter : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { WidgetTestSupport::prepareApplication(); }
    void cleanup() { setDialogAnswerer({}); }

    void answererAnswersWithoutShowing_data()
    {
        QTest::addColumn<int>("code");
        QTest::newRow("accepted") << int(QDialog::Accepted);
        QTest::newRow("rejected") << int(QDialog::Rejected);
        QTest::newRow("own code") << 7;
    }

    void answererAnswersWithoutShowing()
    {
        QFETCH(int, code);
        QWidget window;
        window.show();
        auto *dialog = new QDialog(&window);
        dialog->setObjectName("question");
        QStringList seen;
        bool everShown = false;
        setDialogAnswerer([&](QDialog *asked) -> std::optional<int> {
            seen << asked->objectName();
            everShown = asked->isVisible();
            return code;
        });
        auto answer = watchTask(presentDialog(dialog));
        settle(answer);
        QCOMPARE(answer->get(), code);
        QCOMPARE(seen, QStringList({"question"}));
        QVERIFY(!everShown);
        QVERIFY(!dialog->isVisible());
        delete dialog;
    }

    void answererCanLetTheDialogShow()
    {
        QWidget window;
        window.show();
        QPointer<QDialog> dialog = new QDialog(&window);
        setDialogAnswerer([](QDialog *) { return std::nullopt; });
        auto answer = watchTask(presentDialog(dialog));
        QTRY_VERIFY(dialog->isVisible());
        QVERIFY(!answer->done);
        dialog->accept();
        settle(answer);
        QCOMPARE(answer->get(), int(QDialog::Accepted));
        delete dialog;
    }

    // A dialog stays over its window: centred, inside it when the window shrinks to 408 px
    // (it stayed where it was, half outside), back at its own size when the window grows, and
    // a dialog with a see-through band shows the page as it is now, not a patch of the page
    // before the shrink.
    void aDialogKeepsInsideItsWindow_data()
    {
        QTest::addColumn<bool>("rounded");
        QTest::addColumn<int>("leastWidth");
        QTest::newRow("plain dialog") << false << 0;
        QTest::newRow("rounded surface") << true << 0;
        // Its least width was taken from the wide window it opened on.
        QTest::newRow("least width of a wide window") << false << 440;
    }
    void aDialogKeepsInsideItsWindow()
    {
        QFETCH(bool, rounded);
        QFETCH(int, leastWidth);
        WidthColouredWindow window;
        window.move(40, 30);
        window.resize(1000, 700);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QPointer<QDialog> dialog = rounded ? new RoundedSurfaceDialog(&window) : new QDialog(&window);
        dialog->resize(600, 400);
        if (leastWidth > 0)
            dialog->setMinimumWidth(leastWidth);
        auto answer = watchTask(presentDialog(dialog));
        QTRY_VERIFY(dialog->isVisible());
        const int margin = rounded ? 0 : ModalBarrier::kDialogMargin;
        const auto placedWell = [&] {
            const QRect area(window.mapToGlobal(QPoint(0, 0)), window.size());
            const QRect placed = dialog->geometry();
            return area.adjusted(margin, margin, -margin, -margin).contains(placed) &&
                   (placed.center() - area.center()).manhattanLength() <= 2;
        };
        QVERIFY(placedWell());
        QCOMPARE(dialog->size(), QSize(600, 400));

        window.resize(408, 700);
        QTRY_VERIFY2(placedWell(), qPrintable(QString("%1,%2 %3x%4").arg(dialog->x()).arg(dialog->y())
                                                 .arg(dialog->width()).arg(dialog->height())));
        QCOMPARE(dialog->width(), 408 - 2 * margin);
        if (rounded) {
            // The band at the dialog's edge shows the narrow page (green under the dimming).
            const QPoint inDialog(2, dialog->height() / 2);
            const QPoint inWindow = window.mapFromGlobal(dialog->mapToGlobal(inDialog));
            QTRY_COMPARE(WidgetTestSupport::grabImage(dialog).pixelColor(inDialog * dialog->devicePixelRatioF()),
                         WidgetTestSupport::grabImage(&window).pixelColor(inWindow * window.devicePixelRatioF()));
        }

        window.resize(1000, 700);
        QTRY_COMPARE(dialog->size(), QSize(600, 400));
        QVERIFY(placedWell());
        if (leastWidth > 0)
            QCOMPARE(dialog->minimumWidth(), leastWidth);
        dialog->accept();
        settle(answer);
        delete dialog;
    }

    // The page that owns the dialog may close while the dialog is open: the dialog goes with
    // it, and nothing may read or delete it afterwards.
    void disposedDialogIsReadOnlyWhileItLives_data()
    {
        QTest::addColumn<bool>("pageClosesFirst");
        QTest::newRow("answered") << false;
        QTest::newRow("page closed while open") << true;
    }

    void disposedDialogIsReadOnlyWhileItLives()
    {
        QFETCH(bool, pageClosesFirst);
        auto *page = new QWidget;
        page->show();
        QPointer<QDialog> dialog = new QDialog(page);
        dialog->setObjectName("typed");
        QString read;
        auto answer = watchTask(presentAndDispose(dialog, [&] { read = dialog->objectName(); }));
        QTRY_VERIFY(dialog && dialog->isVisible());
        if (pageClosesFirst)
            delete page;
        else
            dialog->accept();
        settle(answer);
        QCOMPARE(answer->get(), int(pageClosesFirst ? QDialog::Rejected : QDialog::Accepted));
        QCOMPARE(read, pageClosesFirst ? QString() : QStringLiteral("typed"));
        // Disposed of later, once, by the presenter.
        QTRY_VERIFY(!dialog);
        if (!pageClosesFirst)
            delete page;
    }
};

QTEST_MAIN(tst_DialogPresenter)
#include "tst_dialog_presenter.moc"
