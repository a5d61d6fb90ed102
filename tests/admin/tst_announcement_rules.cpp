/*
 * Checks the rules that turn an announcement or a system notice into the texts, status and ids
 * shown, and that turn the editor's input into a request body. Announcements are built through
 * AppNotification::fromJson and notices are passed as plain maps, so the rules are met from the
 * service's field names on. Slots ending in _data fill a table and the slot of the same name runs
 * once for each row. QTest calls init before and cleanup after each run, so every row sees a
 * freshly installed fixed clock.
 */
#include "admin/models/announcement_rules.h"
#include "admin/models/app_notification.h"
#include "platform/clock.h"
#include "support/fake_clock.h"

#include <QTest>

using namespace admin;
namespace rules = admin::AnnouncementRules;

// What the notification centre decides from an announcement or a system notice, and the
// editor's request body, on a fixed clock (2026-03-21 06:00 UTC = 10:30 in Kabul).
class tst_AnnouncementRules : public QObject
{
    Q_OBJECT

    std::unique_ptr<FakeClock> m_clock;

    // Builds an announcement from a complete JSON object in which only the active flag and the
    // schedule vary. Any difference in status between rows therefore comes from these two values
    // and the clock.
    static AppNotification announcement(bool active, const QVariant &scheduledFor)
    {
        return AppNotification::fromJson({{"id", "n1"},
                                          {"title", "T"},
                                          {"message", "M"},
                                          {"type", "announcement"},
                                          {"target_audience", "all"},
                                          {"is_active", active},
                                          {"created_at", "2026-03-01T08:00:00Z"},
                                          {"scheduled_for", scheduledFor},
                                          {"sent_count", 0},
                                          {"read_count", 0}});
    }

private Q_SLOTS:
    void init()
    {
        // The test keeps ownership through m_clock, while Clock receives the bare pointer. The
        // object must therefore stay alive until cleanup has uninstalled it.
        m_clock = std::make_unique<FakeClock>(QDateTime(QDate(2026, 3, 21), QTime(6, 0), Qt::UTC));
        Clock::setInstance(m_clock.get());
    }
    void cleanup()
    {
        // Uninstall before destroying: with the two lines swapped, Clock would for a moment hold a
        // pointer to a deleted object.
        Clock::setInstance(nullptr);
        m_clock.reset();
    }

    void readRate_data()
    {
        QTest::addColumn<qint64>("sent");
        QTest::addColumn<qint64>("read");
        QTest::addColumn<QString>("rate");
        // 5 of 12 is 41.666..., which must be rounded, not cut, to one decimal: 41.7.
        QTest::newRow("12 and 5") << qint64(12) << qint64(5) << "41.7";
        // Nothing sent would mean dividing by zero, so the rate is fixed at 0.0 even when reads
        // are reported. A negative count gets the same answer.
        QTest::newRow("none sent") << qint64(0) << qint64(3) << "0.0";
        QTest::newRow("negative sent") << qint64(-4) << qint64(1) << "0.0";
        QTest::newRow("all read") << qint64(3) << qint64(3) << "100.0";
    }
    void readRate()
    {
        QFETCH(qint64, sent);
        QFETCH(qint64, read);
        QFETCH(QString, rate);
        QCOMPARE(rules::readRate(sent, read), rate);
    }

    void badge()
    {
        // The limits of the badge: zero shows no text, 99 is still written out, and a larger count
        // such as 150 becomes 99+.
        QCOMPARE(rules::badgeText(0), QString());
        QCOMPARE(rules::badgeText(7), QString("7"));
        QCOMPARE(rules::badgeText(99), QString("99"));
        QCOMPARE(rules::badgeText(150), QString("99+"));
    }

    // A schedule without a zone is Kabul time; scheduled comes before active, and only an
    // announcement neither scheduled nor active offers a send.
    void statusAndSend_data()
    {
        QTest::addColumn<bool>("active");
        QTest::addColumn<QVariant>("scheduledFor");
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("send");
        // A QVariant holding nullptr is how Qt represents a JSON null, so these rows stand for a
        // schedule field that is present but null.
        const QVariant none = QVariant::fromValue(nullptr);
        QTest::newRow("inactive") << false << none << int(rules::Status::inactive) << true;
        QTest::newRow("active") << true << none << int(rules::Status::active) << false;
        // 11:00 in Kabul is 06:30 UTC, half an hour after the fixed clock. The active flag is set
        // too, which shows that the schedule is looked at first.
        QTest::newRow("scheduled and active") << true << QVariant("2026-03-21T11:00:00") << int(rules::Status::scheduled) << false;
        // 10:00 Kabul has passed at 10:30 Kabul, though 10:00 UTC has not.
        QTest::newRow("past in Kabul") << false << QVariant("2026-03-21T10:00:00") << int(rules::Status::inactive) << true;
        // With a zone in the text, that zone counts and not Kabul: 06:30Z lies 30 minutes ahead of
        // the clock. The next row lies one minute behind it and so falls back to inactive.
        QTest::newRow("zoned future") << false << QVariant("2026-03-21T06:30:00Z") << int(rules::Status::scheduled) << false;
        QTest::newRow("zoned past") << false << QVariant("2026-03-21T05:59:00Z") << int(rules::Status::inactive) << true;
    }
    void statusAndSend()
    {
        QFETCH(bool, active);
        QFETCH(QVariant, scheduledFor);
        QFETCH(int, status);
        QFETCH(bool, send);
        const AppNotification n = announcement(active, scheduledFor);
        // The enum is compared as int because the data column carries it as int.
        QCOMPARE(int(rules::status(n)), status);
        QCOMPARE(rules::offersSend(n), send);
    }

    void labels()
    {
        QCOMPARE(rules::audienceLabel("accountants"), QString("صرافان"));
        // A code without a label is shown as it came, so a new audience or type from the service
        // still gives readable text. An unknown type also has a colour to fall back on.
        QCOMPARE(rules::audienceLabel("partners"), QString("partners"));
        QCOMPARE(rules::typeLabel("promotional"), QString("تبلیغاتی"));
        QCOMPARE(rules::typeLabel("news"), QString("news"));
        QCOMPARE(rules::typeColour("news"), QColor(0xFF6B7280));
        // The label contains a zero-width non-joiner, written as an escape because it is invisible
        // in an editor. Without it the comparison fails, although the two texts look almost alike.
        QCOMPARE(rules::statusLabel(rules::Status::scheduled), QString("زمان\u200Cبندی شده"));
    }

    // The notice's own id marks it read; a notice with only a related id (an accountant)
    // has nothing to mark; the accountant opens only with its name.
    void persianTextBeginningWithALatinName_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("shown");
        // Text that contains Persian but whose first letter is Latin gets a right-to-left mark in
        // front. Without the mark, a display that takes its direction from the first strong letter
        // would lay the sentence out left to right.
        QTest::newRow("Latin name first") << "Ahmad Karimi برای تأیید حساب صرافی منتظر است"
                                          << "\u200FAhmad Karimi برای تأیید حساب صرافی منتظر است";
        // Digits have no strong direction, so the first letter after them decides, and the mark is
        // still needed.
        QTest::newRow("digits, then a Latin name")
            << "12 Ahmad منتظر است" << "\u200F12 Ahmad منتظر است";
        // No mark is added where the first letter is already Persian, nor where the text has no
        // Persian at all.
        QTest::newRow("Persian first") << "صراف Ahmad منتظر است" << "صراف Ahmad منتظر است";
        QTest::newRow("English alone") << "Offices close early." << "Offices close early.";
    }
    void persianTextBeginningWithALatinName()
    {
        QFETCH(QString, message);
        QFETCH(QString, shown);
        QCOMPARE(rules::noticeMessage({{"message", message}}), shown);
    }

    void systemNotices()
    {
        // A notice with every field set. The id is a number here, yet it must come back as the
        // text "42".
        const QVariantMap full{{"id", 42},
                               {"related_id", "acc-7"},
                               {"notification_type", "new_registration"},
                               {"accountant_name", "Karim"},
                               {"created_at", "2024-03-05T08:07:00"}};
        QCOMPARE(rules::noticeReadId(full), std::optional<QString>("42"));
        QCOMPARE(rules::noticeAccountantId(full), std::optional<QString>("acc-7"));
        // The stamp has no zone and keeps its own wall time, 08:07. Only the digits change to
        // Persian ones.
        QCOMPARE(rules::noticeDate(full), QString("۲۰۲۴/۰۳/۰۵ - ۰۸:۰۷"));
        QCOMPARE(rules::noticeKindLabel(rules::noticeKind(full)), QString("ثبت\u200Cنام جدید"));
        QVERIFY(!rules::noticeIsRead(full));

        // The related id alone yields neither a read id nor an accountant id: the first needs the
        // notice's own id, the second the accountant's name. Returning acc-7 as a read id would
        // mark the wrong thing.
        const QVariantMap relatedOnly{{"related_id", "acc-7"}, {"created_at", "soon"}, {"is_read", true}};
        QCOMPARE(rules::noticeReadId(relatedOnly), std::nullopt);
        QCOMPARE(rules::noticeAccountantId(relatedOnly), std::nullopt);
        // A stamp that can't be parsed gives a fixed "invalid date" text instead of an exception
        // or an empty field.
        QCOMPARE(rules::noticeDate(relatedOnly), QString("تاریخ نامعتبر"));
        QCOMPARE(rules::noticeTitle(relatedOnly), QString("اعلان سیستم"));
        QCOMPARE(rules::noticeKindLabel(rules::noticeKind(relatedOnly)), QString("اعلان سیستم"));
        QVERIFY(rules::noticeIsRead(relatedOnly));
    }

    void editorChecksTrimmedText_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("scheduled");
        QTest::addColumn<bool>("withTime");
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<int>("problem");
        // A default-built QDateTime is invalid. Rows that don't test the present moment pass it as
        // now.
        const QDateTime none;
        // 2030-01-02 09:05 in Kabul is 04:35 UTC.
        const QDateTime before(QDate(2030, 1, 2), QTime(4, 34), Qt::UTC);
        // 13:15 UTC is 17:45 in Kabul, more than eight hours after the chosen 09:05.
        const QDateTime after(QDate(2030, 1, 2), QTime(13, 15), Qt::UTC);
        QTest::newRow("fine") << "T" << "M" << false << false << none << int(rules::EditorProblem::none);
        QTest::newRow("blank title") << "   " << "M" << false << false << none << int(rules::EditorProblem::title);
        // Line breaks and tabs count as blank, not just spaces, so a title made of them is
        // reported as missing.
        QTest::newRow("title of line breaks") << "\n\t\r" << "M" << false << false << none
                                              << int(rules::EditorProblem::title);
        QTest::newRow("blank message") << "T" << "\n\t " << false << false << none << int(rules::EditorProblem::message);
        QTest::newRow("no time") << "T" << "M" << true << false << none << int(rules::EditorProblem::schedule);
        QTest::newRow("scheduled") << "T" << "M" << true << true << none << int(rules::EditorProblem::none);
        QTest::newRow("scheduled a minute ahead") << "T" << "M" << true << true << before
                                                  << int(rules::EditorProblem::none);
        QTest::newRow("today 09:05 chosen at 17:45") << "T" << "M" << true << true << after
                                                     << int(rules::EditorProblem::pastSchedule);
        // With the schedule switched off, the date and time are not checked, even if they have
        // passed.
        QTest::newRow("a past time not scheduled") << "T" << "M" << false << true << after
                                                   << int(rules::EditorProblem::none);
    }
    void editorChecksTrimmedText()
    {
        QFETCH(QString, title);
        QFETCH(QString, message);
        QFETCH(bool, scheduled);
        QFETCH(bool, withTime);
        QFETCH(QDateTime, now);
        QFETCH(int, problem);
        rules::EditorInput in;
        in.title = title;
        in.message = message;
        in.scheduled = scheduled;
        // The date is set for every row, so in the "no time" row it is the missing time alone that
        // causes the schedule problem.
        in.date = QDate(2030, 1, 2);
        if (withTime)
            in.time = QTime(9, 5);
        QCOMPARE(int(rules::check(in, now)), problem);
    }

    // A title pasted with a line break is sent as one line.
    void editorBodyTitleIsOneLine()
    {
        rules::EditorInput in;
        // The inner line break becomes one space and the trailing tab is dropped.
        in.title = "Eid\nhours\t";
        in.message = "M";
        QCOMPARE(rules::body(in).value("title").toString(), QString("Eid hours"));
    }

    void editorBody()
    {
        rules::EditorInput in;
        in.title = "  Eid hours ";
        in.message = " Closed Friday\n";
        in.type = "promotional";
        in.audience = "clients";
        in.active = false;
        in.scheduled = true;
        in.date = QDate(2030, 1, 2);
        // The 59 seconds are there to be lost: the body below must carry 09:05:00.000, since a
        // schedule is exact to the minute.
        in.time = QTime(9, 5, 59);
        const QVariantMap body = rules::body(in);
        // Fixes the number of keys, so a field added to the request without a matching check here
        // makes the test fail.
        QCOMPARE(body.size(), 6);
        QCOMPARE(body.value("title").toString(), QString("Eid hours"));
        QCOMPARE(body.value("message").toString(), QString("Closed Friday"));
        QCOMPARE(body.value("type").toString(), QString("promotional"));
        QCOMPARE(body.value("target_audience").toString(), QString("clients"));
        QCOMPARE(body.value("is_active"), QVariant(false));
        // Written without a zone or offset, in line with the rule that such a schedule is read as
        // Kabul time.
        QCOMPARE(body.value("scheduled_for").toString(), QString("2030-01-02T09:05:00.000"));
        // Switched off, the schedule is null even with a date and time chosen.
        in.scheduled = false;
        QVERIFY(rules::body(in).value("scheduled_for").isNull());
    }

    // A zoned schedule opens at its Kabul wall time, so saving it unchanged names the same
    // moment; one without a zone opens as written.
    void scheduleWallTime()
    {
        // 04:35 UTC plus 4:30 is 09:05 in Kabul, the time the editor must show and send back.
        const QDateTime zoned(QDate(2030, 1, 2), QTime(4, 35), Qt::UTC);
        const QDateTime wall = rules::scheduleWallTime(zoned);
        QCOMPARE(rules::combineDateTime(wall.date(), wall.time()), QString("2030-01-02T09:05:00.000"));
        // Built without a time spec, this is a local time in Qt's terms, which here stands for a
        // schedule without a zone. It must come back unshifted.
        const QDateTime local(QDate(2030, 1, 2), QTime(9, 5));
        QCOMPARE(rules::scheduleWallTime(local), local);
    }
};

QTEST_GUILESS_MAIN(tst_AnnouncementRules)
#include "tst_announcement_rules.moc"
