// The cards of the console's system pages: the health metric card in its two forms.
#include "admin/widgets/backup_card.h"
#include "admin/widgets/health_metric_card.h"
#include "widgets/dialog_presenter.h"
#include "admin/widgets/setting_item.h"
#include "widgets/toggle_switch.h"
#include "platform/clock.h"
#include "support/fake_clock.h"
#include "support/card_list_support.h"
#include "support/task_watch.h"
#include "support/widget_test_support.h"

#include <QAbstractItemModelTester>
#include <QDialog>
#include <QSignalSpy>
#include <QLabel>
#include <QPlainTextEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTest>

using namespace admin;

namespace {
// A settings record with a fixed id, date and author, so that a test names only what it varies.
// The date is 08:00 UTC, which the rows show as 12:30, four and a half hours later.
SystemSettings setting(const QString &key, const QString &type, const QString &value,
                       const QString &category = "security", const QString &description = "d")
{
    return {"id-" + key, key, value, type, category, description,
            QDateTime(QDate(2026, 1, 1), QTime(8, 0), Qt::UTC), "system"};
}
// A backup record that by default is manual, has an address and carries no error. Passing {} for
// url or error leaves it unset, which is not the same as an empty string; backupErrorBox uses both
// kinds.
BackupRecord backup(const QString &status, double size = 12.5, const QString &type = "manual",
                    std::optional<QString> url = QString("https://x"), std::optional<QString> error = {})
{
    BackupRecord b;
    b.id = "b-7";
    b.filename = "vandrimel-7.sql.gz";
    b.backupType = type;
    b.fileSize = size;
    b.status = status;
    b.errorMessage = error;
    // Four and a half hours after 20:30 UTC is 01:00 on the next day, which is why
    // backupCardDetails expects the second of January.
    b.createdAt = QDateTime(QDate(2026, 1, 1), QTime(20, 30), Qt::UTC);
    b.createdBy = "ops";
    b.downloadUrl = url;
    return b;
}
// A reading with a fixed time. Its age depends on the clock, so fullCard installs FakeClock before
// it compares the age text.
HealthMetric metric(const QString &name, const QString &value, const QString &unit,
                    const QString &status = "normal")
{
    return {name, value, unit, status, QDateTime(QDate(2026, 3, 21), QTime(5, 59, 1), Qt::UTC)};
}
// A backup list as the page shows it, in a window of the width.
struct BackupList
{
    cardlist::CardListView view;
    BackupCardModel *model;
    QAbstractItemModelTester *tester;
    // The width is set before the list is shown, because it decides between buttons with text and,
    // below 360, buttons with icons alone.
    explicit BackupList(int width)
    {
        model = makeBackupCardModel(&view);
        // The tester follows the model's signals and indexes and turns a breach of the model rules
        // into a test failure, so each setRecords call is checked as well. As a child of the view
        // it is destroyed with it.
        tester = new QAbstractItemModelTester(model, QAbstractItemModelTester::FailureReportingMode::QtTest,
                                              &view);
        view.setCardModel(model);
        view.resize(width, 700);
    }
    // Returns false when the window is not exposed in time, so callers wrap it in QVERIFY. The
    // records are set first, so the list is shown with its cards in place.
    bool show()
    {
        view.show();
        return QTest::qWaitForWindowExposed(&view);
    }
};

QString labelText(const QWidget *root, const char *name)
{
    const auto *label = root->findChild<QLabel *>(name);
    if (!label)
        return QString("<none>");
    if (auto *elided = dynamic_cast<const securityui::FittedLabel *>(label))
        return elided->fullText();
    return label->text();
}
} // namespace

// Checks the health metric card, the setting row and the backup card by the names, texts and
// colours of their parts. Metric cards are real widget trees and are searched with findChild.
// Setting and backup cards are parts inside a CardListView, so they are asked through hasPart,
// part and partText, and pressed with cardtest::click.
class tst_SystemCards : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { WidgetTestSupport::prepareApplication(); }

    void fullCard_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("unit");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("shownName");
        QTest::addColumn<QColor>("valueColour");
        QTest::addColumn<bool>("bar");
        QTest::addColumn<QString>("middle");
        QTest::addColumn<QString>("statusText");
        QTest::newRow("cpu 95") << "CPU Usage" << "95" << "%" << "critical" << "مصرف CPU" << QColor(0xFFD32F2F) << true << "95%" << "بحرانی";
        QTest::newRow("memory 65") << "Memory Usage" << "65" << "%" << "normal" << "مصرف حافظه" << QColor(0xFF388E3C) << true << "65%" << "عادی";
        QTest::newRow("response 150") << "Response Time" << "150" << "ms" << "warning" << "زمان پاسخ" << QColor(0xFFF57C00) << false << "<none>" << "هشدار";
        // A value that is not a number keeps its text on the card but counts as 0 for the bar: the
        // scale reads 0% and the value stays green.
        QTest::newRow("not a number") << "Disk Usage" << "n/a" << "%" << "normal" << "مصرف دیسک" << QColor(0xFF388E3C) << true << "0%" << "عادی";
        // A percentage above 100 is not cut down in the labels, and the value turns red although
        // the status is normal.
        QTest::newRow("120") << "Disk Usage" << "120" << "%" << "normal" << "مصرف دیسک" << QColor(0xFFD32F2F) << true << "120%" << "عادی";
        // Known names are matched with their case, so this one is shown as it came while "CPU
        // Usage" is translated.
        QTest::newRow("lower-case name") << "cpu usage" << "10" << "%" << "normal" << "cpu usage" << QColor(0xFF388E3C) << true << "10%" << "عادی";
        // An unknown name and an unknown status are both shown as they came, and the value takes
        // the blue colour.
        QTest::newRow("odd status") << "Queue" << "7" << "MB" << "stale" << "Queue" << QColor(0xFF1565C0) << false << "<none>" << "stale";
    }
    void fullCard()
    {
        QFETCH(QString, name);
        QFETCH(QString, value);
        QFETCH(QString, unit);
        QFETCH(QString, status);
        QFETCH(QString, shownName);
        QFETCH(QColor, valueColour);
        QFETCH(bool, bar);
        QFETCH(QString, middle);
        QFETCH(QString, statusText);
        FakeClock clock;
        Clock::setInstance(&clock);
        // The clock is global while FakeClock lives on this stack frame. The guard runs before the
        // clock is destroyed, also when a failed check returns early, so no later test reads a
        // dead clock.
        const auto restore = qScopeGuard([] { Clock::setInstance(nullptr); });
        QWidget window;
        window.resize(420, 300);
        int taps = 0;
        // The second argument picks the form: false gives the full card, true the compact row.
        auto *card = new HealthMetricCard(metric(name, value, unit, status), false, [&taps] { ++taps; }, &window);
        card->setGeometry(10, 10, 400, 160);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(labelText(card, "metricName"), shownName);
        QCOMPARE(labelText(card, "metricValue"), value);
        QCOMPARE(labelText(card, "metricUnit"), unit);
        QCOMPARE(labelText(card, "metricStatus"), statusText);
        QCOMPARE(card->valueColor(), valueColour);
        QCOMPARE(bool(card->findChild<MetricBar *>()), bar);
        QCOMPARE(labelText(card, "metricScaleMiddle"), middle);
        QCOMPARE(labelText(card, "metricTime"), QString("همین الان"));
        QTest::mouseClick(card, Qt::LeftButton, {}, card->rect().center());
        // Counting the taps catches a click that is delivered twice as well as one that is lost.
        QCOMPARE(taps, 1);
    }

    // The bar has a colour of its own: at 65 percent it is amber, while the memory row of fullCard
    // shows its value in green at the same number.
    void barFillAndNarrowWindow()
    {
        QWidget wide;
        wide.resize(420, 300);
        auto *full = new HealthMetricCard(metric("CPU Usage", "65", "%"), false, {}, &wide);
        auto *bar = full->findChild<MetricBar *>();
        QCOMPARE(bar->fillColor(), QColor(0xFFFFA000));
        // QCOMPARE allows a small tolerance between doubles, so 65 divided by 100 need not match
        // 0.65 to the last bit.
        QCOMPARE(bar->fraction(), 0.65);
        // Painted at its value from the first frame, not grown from zero on every refresh.
        QCOMPARE(bar->drawnFraction(), 0.65);
        QVERIFY(full->findChild<QWidget *>("metricScale"));
        // Below 360 the bar stays and loses its scale.
        QWidget narrow;
        // The card takes its form from the width of the window it is built in; nothing is shown or
        // resized between the constructor and the checks. 359 is the first whole width below the
        // limit.
        narrow.resize(359, 300);
        auto *small = new HealthMetricCard(metric("CPU Usage", "65", "%"), false, {}, &narrow);
        QVERIFY(small->findChild<MetricBar *>());
        QVERIFY(!small->findChild<QWidget *>("metricScale"));
    }

    // The compact form joins value and unit in a single label, so "250" and "ms" read "250 ms",
    // and it has no bar. The name is translated just as in the full card.
    void compactRow()
    {
        QWidget window;
        window.resize(420, 100);
        auto *row = new HealthMetricCard(metric("Response Time", "250", "ms", "critical"), true, {}, &window);
        QCOMPARE(labelText(row, "metricFormattedValue"), QString("250 ms"));
        QCOMPARE(row->valueColor(), QColor(0xFFD32F2F));
        QVERIFY(!row->findChild<MetricBar *>());
        QCOMPARE(labelText(row, "metricName"), QString("زمان پاسخ"));
    }

    void settingRowForms_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("category");
        QTest::addColumn<QString>("description");
        QTest::addColumn<QString>("control"); // switch, field, note
        QTest::addColumn<bool>("on");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("chip");
        // The value is compared with "true" without regard to case, so "TRUE" switches on.
        QTest::newRow("TRUE on") << "enable_2fa" << "boolean" << "TRUE" << "security" << "d" << "switch" << true << "احراز هویت دو مرحله‌ای" << "امنیتی";
        // "1" does not count as true, so the switch is shown off.
        QTest::newRow("1 off") << "maintenance_mode" << "boolean" << "1" << "system" << "d" << "switch" << false << "حالت تعمیرات" << "سیستم";
        // The type, unlike the value, is matched with its case: "Boolean" gives a text field. A
        // key without a known title is shown as the title itself.
        QTest::newRow("Boolean is text") << "x_flag" << "Boolean" << "true" << "backup" << "d" << "field" << false << "x_flag" << "پشتیبان";
        // A json value gets a note in place of a control, so it cannot be edited from the row.
        QTest::newRow("json") << "supported_currencies" << "json" << "[]" << "general" << "d" << "note" << false << "supported_currencies" << "عمومی";
        // A category without a known name is shown raw, and an empty description leaves its part
        // out of the card.
        QTest::newRow("number, odd category") << "max_file_size_mb" << "number" << "10" << "storage" << "" << "field" << false << "حداکثر حجم فایل آپلود (مگابایت)" << "storage";
    }
    void settingRowForms()
    {
        QFETCH(QString, key);
        QFETCH(QString, type);
        QFETCH(QString, value);
        QFETCH(QString, category);
        QFETCH(QString, description);
        QFETCH(QString, control);
        QFETCH(bool, on);
        QFETCH(QString, title);
        QFETCH(QString, chip);
        cardlist::CardListView view;
        auto *model = makeSettingCardModel(&view);
        // Declared after the view, so it is destroyed first, while the model it watches still
        // exists.
        QAbstractItemModelTester tester(model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        view.setCardModel(model);
        model->setRecords({setting(key, type, value, category, description)});
        view.resize(420, 400);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QCOMPARE(view.hasPart(0, "settingSwitch"), control == "switch");
        QCOMPARE(view.hasPart(0, "valueField"), control == "field");
        QCOMPARE(view.hasPart(0, "structuredNote"), control == "note");
        // The row's "on" value is compared only where a switch exists; field and note rows have no
        // such part to read.
        if (control == "switch")
            QCOMPARE(view.part(0, "settingSwitch")->checked, on);
        QCOMPARE(view.partText(0, "settingTitle"), title);
        QCOMPARE(view.partText(0, "categoryChip"), chip);
        QCOMPARE(view.hasPart(0, "settingDescription"), !description.isEmpty());
        // 08:00 UTC moved by four and a half hours. The digits are Persian while the calendar
        // stays Gregorian.
        QCOMPARE(view.partText(0, "settingUpdated"), QString("آخرین تغییر: ۲۰۲۶/۰۱/۰۱ - ۱۲:۳۰"));
        // Every control reports itself; the value opens its field only when it is one.
        QSignalSpy pressed(&view, &cardlist::CardListView::actionTriggered);
        QVERIFY(cardtest::click(&view, 0, "resetButton"));
        QCOMPARE(pressed.size(), 1);
        // Argument 1 of the signal is the name of the pressed part.
        QCOMPARE(pressed.at(0).at(1).toString(), QString("resetButton"));
        // actionKeys names the parts that can be acted on, so a note row must offer neither the
        // field nor the switch.
        QCOMPARE(view.actionKeys(0).contains("valueField"), control == "field");
        QCOMPARE(view.actionKeys(0).contains("settingSwitch"), control == "switch");
    }

    // A row takes a changed record in place; a field being edited keeps its text and focus.
    void settingRowTakesNewValues()
    {
        cardlist::CardListView view;
        auto *model = makeSettingCardModel(&view);
        view.setCardModel(model);
        // Row 1 is the one being edited, while row 0 changes beside it without an editor.
        model->setRecords({setting("enable_2fa", "boolean", "false"), setting("session_timeout", "number", "30")});
        view.resize(420, 600);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QSignalSpy edited(&view, &cardlist::CardListView::partEdited);
        view.editPart(1, "valueField");
        QVERIFY(view.isEditing());
        // The key is typed at the end of "30", which makes "305".
        QTest::keyClicks(view.partEditor(), "5");
        model->setRecords({setting("enable_2fa", "boolean", "true"), setting("session_timeout", "number", "45")});
        QVERIFY(view.part(0, "settingSwitch")->checked);
        // For a while two values exist for one row: the part already holds the new record's 45,
        // while the open editor keeps the typed 305.
        QCOMPARE(view.partText(1, "valueField"), QString("45"));
        QVERIFY(view.isEditing());
        QCOMPARE(view.partEditor()->text(), QString("305"));
        // After the records changed, the editor must still lie over its own field.
        QVERIFY(view.partEditor()->geometry().intersects(view.partRect(1, "valueField")));
        // Return reports the edit once, with the typed text as argument 2 and not the 45 that
        // arrived meanwhile.
        QTest::keyClick(view.partEditor(), Qt::Key_Return);
        QCOMPARE(edited.size(), 1);
        QCOMPARE(edited.at(0).at(2).toString(), QString("305"));
        // A list without the record drops the field and reports nothing.
        view.editPart(1, "valueField");
        model->setRecords({setting("enable_2fa", "boolean", "true")});
        // The editor may close on a later turn of the event loop, so this waits. The count below
        // stays at the one edit reported by Return.
        QTRY_VERIFY(!view.isEditing());
        QCOMPARE(edited.size(), 1);
    }

    // The value being edited reads where it was painted: whole (the field's own height, over
    // the painted line) and at the card's start side, in either direction.
    void editedValueStaysReadable_data()
    {
        QTest::addColumn<Qt::LayoutDirection>("direction");
        QTest::newRow("right to left") << Qt::RightToLeft;
        QTest::newRow("left to right") << Qt::LeftToRight;
    }
    void editedValueStaysReadable()
    {
        QFETCH(Qt::LayoutDirection, direction);
        cardlist::CardListView view;
        view.setLayoutDirection(direction);
        auto *model = makeSettingCardModel(&view);
        view.setCardModel(model);
        model->setRecords({setting("session_timeout", "number", "30")});
        view.resize(420, 400);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        // Taken before the editor opens, so it is the place of the painted line that the editor
        // has to cover.
        const QRect painted = view.partRect(0, "valueField");
        view.editPart(0, "valueField");
        QLineEdit *editor = view.partEditor();
        QVERIFY(editor);
        // An editor squeezed to the line's height would clip its text, so it may be taller than
        // the line but must reach past it above and below.
        QVERIFY(editor->height() >= editor->sizeHint().height());
        QVERIFY(editor->geometry().top() <= painted.top());
        QVERIFY(editor->geometry().bottom() >= painted.bottom());
        // Halfway across the field: past the text when it starts at the left, before it
        // when it starts at the right (the field places its text when it paints).
        editor->repaint();
        const int middle = editor->cursorPositionAt(QPoint(editor->width() / 2, editor->height() / 2));
        // "30" has the cursor places 0, 1 and 2. Left to right, the middle of the field lies after
        // the text and gives 2; right to left, the text sits at the right edge and the middle
        // gives 0.
        QCOMPARE(middle, direction == Qt::RightToLeft ? 0 : 2);
        // The view goes with the field still open: its loss of focus reports into nothing.
    }

    // Download needs both the completed status and an address, and restore needs only the
    // completed status. Delete is offered in each of these states but restoring.
    void backupCardActions_data()
    {
        QTest::addColumn<QString>("status");
        QTest::addColumn<bool>("withUrl");
        QTest::addColumn<QStringList>("buttons");
        QTest::addColumn<QColor>("colour");
        QTest::addColumn<QString>("badge");
        QTest::newRow("completed, address") << "completed" << true << QStringList{"downloadButton", "restoreButton", "deleteButton"} << QColor(0xFF10B981) << "تکمیل شده";
        QTest::newRow("completed, no address") << "completed" << false << QStringList{"restoreButton", "deleteButton"} << QColor(0xFF10B981) << "تکمیل شده";
        // The address is there, yet download is not offered, because the backup is not completed.
        QTest::newRow("in progress") << "in_progress" << true << QStringList{"deleteButton"} << QColor(0xFFF59E0B) << "در حال انجام";
        QTest::newRow("failed") << "failed" << true << QStringList{"deleteButton"} << QColor(0xFFEF4444) << "ناموفق";
        QTest::newRow("pending") << "pending" << true << QStringList{"deleteButton"} << QColor(0xFF6B7280) << "در انتظار";
        // Restoring shares the colour of a backup in progress but offers no button at all.
        QTest::newRow("restoring") << "restoring" << true << QStringList{} << QColor(0xFFF59E0B) << "در حال بازیابی";
    }
    void backupCardActions()
    {
        QFETCH(QString, status);
        QFETCH(bool, withUrl);
        QFETCH(QStringList, buttons);
        QFETCH(QColor, colour);
        QFETCH(QString, badge);
        BackupList list(420);
        list.model->setRecords({backup(status, 12.5, "manual", withUrl ? std::optional<QString>("https://x") : std::nullopt)});
        QVERIFY(list.show());
        QStringList shown;
        // The names are tried in the order the table lists them, so the two lists can be compared
        // directly.
        for (const char *name : {"downloadButton", "restoreButton", "deleteButton"}) {
            if (list.view.hasPart(0, name))
                shown << name;
        }
        QCOMPARE(shown, buttons);
        QCOMPARE(list.view.partText(0, "backupStatusBadge"), badge);
        QCOMPARE(list.view.part(0, "backupStatusBadge")->colour, colour);
        // The progress part belongs to the two states in which work is running.
        QCOMPARE(list.view.hasPart(0, "backupProgress"), status == "in_progress" || status == "restoring");
        // Each button reports itself; a press beside them does nothing.
        QSignalSpy pressed(&list.view, &cardlist::CardListView::actionTriggered);
        QVERIFY(cardtest::click(&list.view, 0, "backupType"));
        QCOMPARE(pressed.size(), 0);
        // Pressed in the table's order, so the reported names must come out as the same list. For
        // restoring both lists are empty.
        for (const QString &name : buttons)
            QVERIFY(cardtest::click(&list.view, 0, name));
        QStringList calls;
        for (const QList<QVariant> &call : pressed)
            calls << call.at(1).toString();
        QCOMPARE(calls, buttons);
    }

    void backupCardDetails()
    {
        BackupList list(420);
        // The size is counted in megabytes with 1024 to the gigabyte, so 1536 reads 1.5 GB. A size
        // of 0 leaves the size line out.
        list.model->setRecords({backup("completed", 1536), backup("completed", 0, "cloud")});
        QVERIFY(list.show());
        QCOMPARE(list.view.partText(0, "backupSize"), QString("حجم: \u20661.5 GB\u2069"));
        QCOMPARE(list.view.partText(0, "backupType"), QString("نوع: دستی"));
        QCOMPARE(list.view.partText(0, "backupCreated"), QString("تاریخ ایجاد: ۲۰۲۶/۰۱/۰۲ - ۰۱:۰۰"));
        QVERIFY(!list.view.hasPart(1, "backupSize"));
        QCOMPARE(list.view.partText(1, "backupType"), QString("نوع: ابری"));
        QVERIFY(!list.view.part(0, "deleteButton")->text.isEmpty());
        // Below 360: icon buttons with their labels as accessible names.
        BackupList narrow(359);
        narrow.model->setRecords({backup("completed")});
        QVERIFY(narrow.show());
        // The icon button has no text left, so its label has to live on as the accessible name for
        // screen readers.
        QCOMPARE(narrow.view.part(0, "deleteButton")->text, QString());
        QCOMPARE(narrow.view.part(0, "deleteButton")->accessibleName, QString("حذف"));
        for (const char *name : {"downloadButton", "restoreButton", "deleteButton", "backupCreated", "backupSize"}) {
            // A part that is not on the card has a null rectangle and passes. QRect::right() is
            // the last column inside the part, so it must be smaller than the viewport's width.
            const QRect r = narrow.view.partRect(0, name);
            QVERIFY2(r.isNull() || (r.left() >= 0 && r.right() < narrow.view.viewport()->width()), name);
        }
    }

    void backupErrorBox()
    {
        // 150 characters is the longest error shown whole. One more, the added "z", cuts the text
        // back to 150, appends "..." and brings the link to the full text.
        const QString at150(150, QChar(0x0628));
        BackupList list(420);
        // The last two records have an empty error and no error at all; both leave the error box
        // out.
        list.model->setRecords({backup("failed", 1, "manual", {}, at150),
                                backup("failed", 1, "manual", {}, at150 + "z"),
                                backup("failed", 1, "manual", {}, QString("")), backup("failed")});
        QVERIFY(list.show());
        QCOMPARE(list.view.partText(0, "backupErrorText"), at150);
        QVERIFY(!list.view.hasPart(0, "fullErrorLink"));
        QCOMPARE(list.view.partText(1, "backupErrorText"), at150 + "...");
        QVERIFY(list.view.hasPart(1, "fullErrorLink"));
        QSignalSpy pressed(&list.view, &cardlist::CardListView::actionTriggered);
        QVERIFY(cardtest::click(&list.view, 1, "fullErrorLink"));
        QCOMPARE(pressed.size(), 1);
        QCOMPARE(pressed.at(0).at(1).toString(), QString("fullErrorLink"));
        QString dialogText;
        // Answers in the user's place: it reads the text while the dialog exists and returns
        // Accepted, so awaitTask does not wait for a click.
        setDialogAnswerer([&dialogText](QDialog *dialog) -> std::optional<int> {
            dialogText = dialog->findChild<QPlainTextEdit *>("fullErrorText")->toPlainText();
            return QDialog::Accepted;
        });
        QWidget owner;
        // Pressing the link above was only reported as a signal; the dialog is opened by this
        // separate function.
        awaitTask(showFullBackupError(&owner, at150 + "z"));
        QCOMPARE(dialogText, at150 + "z");
        // The answerer is global and refers to dialogText, so it is taken away before that
        // variable goes out of scope.
        setDialogAnswerer({});
        QVERIFY(!list.view.hasPart(2, "backupErrorBox"));
        QVERIFY(!list.view.hasPart(3, "backupErrorBox"));
    }
};

QTEST_MAIN(tst_SystemCards)
#include "tst_system_cards.moc"
