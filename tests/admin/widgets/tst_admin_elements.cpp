/*
 * Builds a chip, activity rows, stat cards and a skeleton, then reads what they show or sends them
 * mouse events. Click actions are lambdas that raise a local counter, so a check sees both that a
 * click acted and that it acted once. initTestCase runs before the other slots and prepares the
 * application they share.
 */
#include "admin/widgets/quick_action_chip.h"
#include "admin/widgets/recent_activity_item.h"
#include "admin/widgets/skeleton_loader.h"
#include "admin/widgets/stat_card.h"
#include "support/widget_test_support.h"
#include "widgets/windows_text_selection_scope.h"

#include <QLabel>
#include <QPointer>
#include <QTest>
#include <QVBoxLayout>

// The admin console's small elements: what they show and what a click does.
class tst_AdminElements : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { WidgetTestSupport::prepareApplication(); }

    void chipCutsItsTextsAndRunsItsAction()
    {
        int runs = 0;
        admin::QuickActionChip chip(AppIcon::group,
                                    "A label far too long to fit on one line of the tile",
                                    "A subtitle long enough to need many more than the two lines "
                                    "that the tile gives it at this width",
                                    QColor(0xFF3B82F6), [&runs] { ++runs; });
        // At 140 pixels neither text fits, which forces the cut: the label ends in an ellipsis
        // (U+2026), and the subtitle stops at two lines with the ellipsis on the second.
        chip.resize(140, chip.sizeHint().height());
        chip.show();
        QVERIFY(QTest::qWaitForWindowExposed(&chip));
        QVERIFY(chip.shownLabel().endsWith(QChar(0x2026)));
        const QStringList lines = chip.shownSubtitleLines();
        QCOMPARE(lines.size(), 2);
        QVERIFY(lines.last().endsWith(QChar(0x2026)));
        QTest::mouseClick(&chip, Qt::LeftButton, {}, QPoint(10, 10));
        QCOMPARE(runs, 1);
    }

    void activityRowWithoutActionIgnoresClicks()
    {
        int runs = 0;
        admin::RecentActivityItem inert(AppIcon::info, "t", "s", "now", Qt::red);
        admin::RecentActivityItem live(AppIcon::info, "t", "s", "now", Qt::red, [&runs] { ++runs; });
        inert.show();
        live.show();
        // Both rows get the same click, so a count of 1 can come only from the row that was given
        // an action.
        QTest::mouseClick(&inert, Qt::LeftButton, {}, inert.rect().center());
        QTest::mouseClick(&live, Qt::LeftButton, {}, live.rect().center());
        QCOMPARE(runs, 1);
    }

    // Route pages make their texts selectable; on a card that opens something a press on its
    // name must still reach the card, not start a selection. (The long lists' cards are
    // painted: their own tests press on their texts.)
    void cardsOpenFromTheirTexts()
    {
        const QString text = QStringLiteral("activityTitle");
        int opens = 0;
        auto *page = new QWidget;
        auto *column = new QVBoxLayout(page);
        auto *plain = new QLabel(QStringLiteral("an ordinary text"));
        column->addWidget(plain);
        column->addWidget(new admin::RecentActivityItem(AppIcon::info, "title", "subtitle", "now",
                                                        Qt::red, [&opens] { ++opens; }));
        WindowsTextSelectionScope scope(page);
        scope.resize(420, 400);
        scope.show();
        QVERIFY(QTest::qWaitForWindowExposed(&scope));
        // The title is found by its object name, so renaming it in the row breaks this lookup.
        auto *label = page->findChild<QLabel *>(text);
        QVERIFY(label);
        QVERIFY(!label->textInteractionFlags().testFlag(Qt::TextSelectableByMouse));
        // The ordinary label shows that the scope really turns selection on, so the title above is
        // exempt and not merely untouched.
        QVERIFY(plain->textInteractionFlags().testFlag(Qt::TextSelectableByMouse));
        // The press goes to the label itself and must travel on to the row for the counter to
        // move.
        QTest::mouseClick(label, Qt::LeftButton, {}, QPoint(2, label->height() / 2));
        QCOMPARE(opens, 1);
    }

    void statCardShortensAmountsOnly()
    {
        // The last flag marks an amount: 1234567.8 becomes "1.2M", while the same text without the
        // flag stays whole. An empty trend leaves out the chip.
        admin::StatCard amount({"Deposits", "1234567.8", {}, true, AppIcon::info, Qt::blue, true});
        admin::StatCard plain({"Clients", "1234567.8", "+5%", true, AppIcon::info, Qt::blue, false});
        QCOMPARE(amount.shownValue(), QString("1.2M"));
        QCOMPARE(plain.shownValue(), QString("1234567.8"));
        QVERIFY(!amount.hasTrendChip());
        QVERIFY(plain.hasTrendChip());
    }

    void skeletonPulsesWhileShown()
    {
        auto *skeleton = new admin::SkeletonLoader(-1, 20, 8);
        QVERIFY(!skeleton->isAnimating());
        skeleton->show();
        QVERIFY(skeleton->isAnimating());
        const QColor start = skeleton->currentColor();
        QTRY_VERIFY(skeleton->currentColor() != start);
        // A QPointer turns null when its object is destroyed, so it tells whether the child
        // outlived the skeleton.
        QPointer<QObject> animation = skeleton->findChild<QObject *>();
        delete skeleton;
        QVERIFY(!animation);
    }
};

QTEST_MAIN(tst_AdminElements)
#include "tst_admin_elements.moc"
