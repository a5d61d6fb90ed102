/*
 * Opens the message box of AppLaunch::tellAlreadyOpen once per stored language and checks its
 * button text, its layout direction and that it says something. The test relies on the call
 * running an event loop until the box closes, so a timer armed beforehand reads the box from
 * inside that loop and accepts it. What the timer saw stays in locals that are compared once the
 * call has returned.
 */
#include "app/app_launch.h"
#include "platform/preference_store.h"
#include "providers/locale_provider.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

// The box a later start shows when the running copy does not answer speaks the language the
// user chose, its button too, never the toolkit's English "OK" in a Dari or Pashto box.
class tst_AppLaunch : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void alreadyOpenBoxSpeaksTheChosenLanguage_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("button");
        QTest::addColumn<bool>("rightToLeft");
        QTest::newRow("Dari") << "dari" << QString::fromUtf8("باشه") << true;
        QTest::newRow("Pashto") << "pashto" << QString::fromUtf8("سمه ده") << true;
        QTest::newRow("English") << "english" << "OK" << false;
    }
    void alreadyOpenBoxSpeaksTheChosenLanguage()
    {
        QFETCH(QString, language);
        QFETCH(QString, button);
        QFETCH(bool, rightToLeft);
        QTemporaryDir dir;
        PreferenceStore prefs(dir.filePath("prefs.ini"));
        PreferenceStore::setInstance(&prefs);
        prefs.setValue(LocaleProvider::kPreferenceKey, language);

        QStringList buttons;
        QString text;
        bool seenRightToLeft = false;
        QTimer poll;
        poll.setInterval(10);
        connect(&poll, &QTimer::timeout, this, [&] {
            for (QWidget *top : QApplication::topLevelWidgets()) {
                auto *box = qobject_cast<QMessageBox *>(top);
                if (!box || !box->isVisible())
                    continue;
                // Stopped on the first match, so no later tick adds the button texts again; the
                // comparison below expects a list of exactly one.
                poll.stop();
                for (QAbstractButton *shown : box->buttons())
                    buttons << shown->text();
                text = box->text();
                seenRightToLeft = box->layoutDirection() == Qt::RightToLeft;
                box->accept();
                return;
            }
        });
        poll.start();
        AppLaunch::tellAlreadyOpen();
        // Cleared before the comparisons: a failing QCOMPARE returns at once and would leave the
        // instance pointing at the destroyed local store.
        PreferenceStore::setInstance(nullptr);

        QCOMPARE(buttons, QStringList{button});
        QCOMPARE(seenRightToLeft, rightToLeft);
        QVERIFY(!text.isEmpty());
    }
};

QTEST_MAIN(tst_AppLaunch)
#include "tst_app_launch.moc"
