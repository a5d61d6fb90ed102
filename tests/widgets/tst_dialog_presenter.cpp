#include "widgets/dialog_presenter.h"

#include "support/task_watch.h"

#include <QDialog>
#include <QPointer>
#include <QTest>

class tst_DialogPresenter : public QObject
{
    Q_OBJECT
private Q_SLOTS:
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
