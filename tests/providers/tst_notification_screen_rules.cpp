// The notification screens' rules without a window: type styles and labels, transaction
// types (case-sensitive), receipt lines, page merging, the accountant's list without pinned
// ids, the client's merged order, badges, the read copy and the Kabul solar date.
#include "l10n/app_localizations.h"
#include "providers/notification_screen_rules.h"

#include <QtTest>

namespace {

// The id doubles as the title, so two notes with the same id, time and read flag compare equal.
// The list checks below rely on that: expected lists are rebuilt with the same timestamp instead
// of being copied from the input.
UserNotification note(const QString &id, const QDateTime &created, bool read = false)
{
    UserNotification n;
    n.id = id;
    n.title = id;
    n.createdAt = created;
    n.isRead = read;
    return n;
}

AppLocalizations lang(const char *code)
{
    // The lookup result is dereferenced without a check, so a code passed here must be one the
    // lookup can resolve. The tests use "en", "fa" and "ps".
    return *AppLocalizations::lookup(QString::fromLatin1(code));
}

} // namespace

class TestNotificationScreenRules : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void typeStyles_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QColor>("accent");
        QTest::addColumn<int>("glyph");
        QTest::addColumn<QString>("english");
        // The Dari column is checked against the "fa" localization.
        QTest::addColumn<QString>("dari");
        using G = NotificationGlyph;
        QTest::newRow("announcement") << "announcement" << QColor(0x3B, 0x82, 0xF6)
                                      << int(G::announcement) << "Announcement" << "اعلان";
        QTest::newRow("promotional") << "promotional" << QColor(0x8B, 0x5C, 0xF6)
                                     << int(G::campaign) << "Promotion" << "تبلیغاتی";
        QTest::newRow("system") << "system" << QColor(0x10, 0xB9, 0x81) << int(G::settings)
                                << "System" << "سیستمی";
        // "transaction" has no style of its own here. It takes the same grey accent and bell as an
        // unknown type, and the label falls back to the raw type string in both languages.
        QTest::newRow("transaction") << "transaction" << QColor(0x6B, 0x72, 0x80) << int(G::bell)
                                     << "transaction" << "transaction";
        QTest::newRow("unknown") << "unknown" << QColor(0x6B, 0x72, 0x80) << int(G::bell)
                                 << "unknown" << "unknown";
    }
    void typeStyles()
    {
        QFETCH(QString, type);
        QFETCH(QColor, accent);
        QFETCH(int, glyph);
        QFETCH(QString, english);
        QFETCH(QString, dari);
        const NotificationTypeStyle style = NotificationRules::typeStyle(type);
        QCOMPARE(style.accent, accent);
        // Glyphs are compared as ints because the data column holds ints; the enum then needs no
        // meta-type or printing support.
        QCOMPARE(int(style.glyph), glyph);
        QCOMPARE(NotificationRules::typeLabel(type, lang("en")), english);
        QCOMPARE(NotificationRules::typeLabel(type, lang("fa")), dari);
    }

    void tintIsNinetyPercentTowardWhite()
    {
        // 0x3B + (255 - 0x3B) * 0.9 = 235.4, 0x82 -> 242.5, 0xF6 -> 254.1
        QCOMPARE(NotificationRules::tintOf(QColor(0x3B, 0x82, 0xF6)), QColor(235, 243, 254));
        QCOMPARE(NotificationRules::tintOf(Qt::white), QColor(Qt::white));
        // Black shows the rounding: 0 + 255 * 0.9 = 229.5 becomes 230. Likewise 242.5 above
        // becomes 243, so truncating the channels would fail both checks. White has no distance
        // left to travel and stays as it is.
        QCOMPARE(NotificationRules::tintOf(Qt::black), QColor(230, 230, 230));
    }

    void transactionTypes_data()
    {
        // An optional column keeps a missing type distinct from an empty string.
        QTest::addColumn<std::optional<QString>>("type");
        QTest::addColumn<int>("glyph");
        QTest::addColumn<QString>("english");
        QTest::addColumn<QString>("pashto");
        using G = NotificationGlyph;
        using O = std::optional<QString>;
        QTest::newRow("deposit") << O("deposit") << int(G::arrowDown) << "Received" << "ترلاسه";
        QTest::newRow("withdrawal") << O("withdrawal") << int(G::arrowUp) << "Paid" << "ورکړه";
        QTest::newRow("transfer") << O("transfer") << int(G::swap) << "Transfer" << "لېږد";
        // The match is exact, so a capital D misses "deposit" and lands in the same wallet
        // fallback as a missing type.
        QTest::newRow("Deposit is another word") << O("Deposit") << int(G::wallet)
                                                 << "Transaction" << "معامله";
        QTest::newRow("absent") << O() << int(G::wallet) << "Transaction" << "معامله";
    }
    void transactionTypes()
    {
        QFETCH(std::optional<QString>, type);
        QFETCH(int, glyph);
        QFETCH(QString, english);
        QFETCH(QString, pashto);
        QCOMPARE(int(NotificationRules::transactionTypeStyle(type).glyph), glyph);
        QCOMPARE(NotificationRules::transactionTypeLabel(type, lang("en")), english);
        QCOMPARE(NotificationRules::transactionTypeLabel(type, lang("ps")), pashto);
        // The wallet glyph marks the two fallback rows, which share one accent.
        if (glyph == int(NotificationGlyph::wallet))
            QCOMPARE(NotificationRules::transactionTypeStyle(type).accent,
                     QColor(0x9C, 0x27, 0xB0));
    }

    void receiptLines()
    {
        using K = NotificationRules::ReceiptLine::Kind;
        using L = NotificationRules::ReceiptLine;
        // Each line covers one rule. The value loses its outer blanks, so "  500 " gives "500". A
        // label may have no value. The split is at the first colon, which keeps 10:15:30 whole. A
        // line without a colon is plain, with its text in the label's place.
        const QString message = QStringLiteral(
            "Amount:  500 \n\nTotal:\nTime: 10:15:30\nDate: 2026/03/20 - 10:15\nThank you");
        // The service's own date is shown in the page's form; a bare time stays as written.
        const QList<L> expected{{K::labelled, "Amount:", "500"},
                                {K::gap, "", ""},
                                {K::labelled, "Total:", ""},
                                {K::labelled, "Time:", "10:15:30"},
                                {K::labelled, "Date:", QString::fromUtf8("۱۴۰۴/۱۲/۲۹ - ۱۰:۱۵")},
                                {K::plain, "Thank you", ""}};
        // In Dari the date changes calendar and digits: 20 March 2026 is 29 Hut 1404. The amount
        // and the bare time keep their ASCII digits.
        QCOMPARE(NotificationRules::receiptLines(message, TextLanguage::Dari), expected);
        // The label keeps its own blanks; a line of blanks is a gap.
        QCOMPARE(NotificationRules::receiptLines(QStringLiteral(" Fee :x\n   "), TextLanguage::English),
                 (QList<L>{{K::labelled, " Fee :", "x"}, {K::gap, "", ""}}));
    }

    void pagesMergeByPageNumber()
    {
        const QDateTime t = QDateTime::currentDateTimeUtc();
        const QList<UserNotification> first{note("a", t), note("b", t)};
        const QList<UserNotification> second{note("c", t)};
        // The third argument is the page number. Page 2 is appended after the rows already held,
        // in order.
        QCOMPARE(NotificationRules::mergePage(first, second, 2),
                 (QList<UserNotification>{note("a", t), note("b", t), note("c", t)}));
        // Page 1 replaces the held rows, so reloading from the start leaves no old rows behind.
        QCOMPARE(NotificationRules::mergePage(first, second, 1), second);
        // A page of 20 rows counts as full, so another may follow. With 19 rows or none the list
        // has ended.
        QVERIFY(NotificationRules::morePagesAfter(20));
        QVERIFY(!NotificationRules::morePagesAfter(19));
        QVERIFY(!NotificationRules::morePagesAfter(0));
    }

    void accountantListLeavesPinnedOut()
    {
        const QDateTime t = QDateTime::currentDateTimeUtc();
        const QList<UserNotification> list{note("a", t), note("p", t), note("b", t)};
        // The pinned "p" is marked read while the one in the list is not. It is still removed, so
        // the match goes by id and not by whole-value equality.
        QCOMPARE(NotificationRules::withoutPinned(list, {note("p", t, true)}),
                 (QList<UserNotification>{note("a", t), note("b", t)}));
        QVERIFY(NotificationRules::withoutPinned({note("p", t)}, {note("p", t)}).isEmpty());
    }

    void clientListIsNewestFirstAcrossKinds()
    {
        // The map has neither a read flag nor a notification type. The notice is still accepted,
        // as unread and with no type.
        const auto tx = NotificationRules::TransactionNotice::fromJson(
            {{"id", "t1"}, {"title", "Deposit"}, {"message", "Amount: 5"},
             {"created_at", "2024-03-20T10:00:00Z"}});
        // QVERIFY leaves the test on failure, so the dereferences below never touch an empty
        // optional.
        QVERIFY(tx);
        QVERIFY(!tx->isRead);
        QCOMPARE(tx->notificationType, std::nullopt);
        // A local stamp is compared as the instant it is: 13:00+04:30 is 08:30Z.
        const auto regular9 = note("r9", QDateTime::fromString("2024-03-20T09:00:00Z", Qt::ISODate));
        const auto regular830 =
            note("r830", QDateTime::fromString("2024-03-20T13:00:00+04:30", Qt::ISODate));
        // The regular notes go in oldest first, so the merge has to sort them. By instant the
        // order is 10:00Z, 09:00Z, 08:30Z; comparing written clock times would put the 13:00 note
        // on top.
        const auto merged = NotificationRules::mergedClientList({*tx}, {regular830, regular9});
        QCOMPARE(merged.size(), 3);
        QVERIFY(merged.at(0).isTransaction);
        QCOMPARE(merged.at(1).regular.id, QStringLiteral("r9"));
        QCOMPARE(merged.at(2).regular.id, QStringLiteral("r830"));
    }

    void unusableTransactionNoticesAreDropped_data()
    {
        QTest::addColumn<QVariantMap>("json");
        // These are the same four keys that the client list test parses successfully. Each row
        // below spoils one of them, so a rejection can be traced to that field.
        const QVariantMap good{{"id", "t"}, {"title", "x"}, {"message", "y"},
                               {"created_at", "2024-03-20T10:00:00Z"}};
        QVariantMap numericId = good;
        // A number is not converted to the string "7"; the whole notice is refused.
        numericId.insert("id", 7);
        QVariantMap noTitle = good;
        noTitle.remove("title");
        QVariantMap badTime = good;
        badTime.insert("created_at", "yesterday");
        QTest::newRow("numeric id") << numericId;
        QTest::newRow("no title") << noTitle;
        QTest::newRow("bad time") << badTime;
    }
    void unusableTransactionNoticesAreDropped()
    {
        QFETCH(QVariantMap, json);
        QCOMPARE(NotificationRules::TransactionNotice::fromJson(json).has_value(), false);
    }

    void badges_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("accountant");
        QTest::addColumn<QString>("client");
        QTest::newRow("0") << 0 << "" << "";
        // A negative count gives an empty badge, just as zero does.
        QTest::newRow("-1") << -1 << "" << "";
        QTest::newRow("7") << 7 << "7" << "۷";
        QTest::newRow("99") << 99 << "99" << "۹۹";
        // The two badges part here: the accountant's stops at "99+", while the client's shows the
        // full number in Persian digits.
        QTest::newRow("100") << 100 << "99+" << "۱۰۰";
        QTest::newRow("150") << 150 << "99+" << "۱۵۰";
    }
    void badges()
    {
        QFETCH(int, count);
        QFETCH(QString, accountant);
        QFETCH(QString, client);
        QCOMPARE(NotificationRules::accountantBadge(count), accountant);
        QCOMPARE(NotificationRules::clientBadge(count), client);
    }

    void readCopyKeepsEverythingElse()
    {
        UserNotification n = note("a", QDateTime::currentDateTimeUtc());
        // Pin and expiry get values that differ from a fresh note, so a copy that dropped them
        // would fail the final comparison.
        n.isPinned = true;
        n.expiresAt = n.createdAt.addDays(3);
        const QDateTime at = QDateTime::currentDateTime();
        const UserNotification copy = NotificationRules::readCopy(n, at);
        QVERIFY(copy.isRead);
        QCOMPARE(copy.readAt, std::optional<QDateTime>(at));
        // Undoing the two intended changes and comparing the whole value covers the other compared
        // fields without naming them one by one.
        UserNotification back = copy;
        back.isRead = false;
        back.readAt.reset();
        QCOMPARE(back, n);
    }

    void clientDateIsTheKabulSolarDate()
    {
        // 22:00Z is 02:30 on 21 March in Kabul (+04:30). 1 Hamal 1403 fell on 20 March 2024, so
        // the result is 2 Hamal; using the UTC day would give 1 Hamal.
        QCOMPARE(NotificationRules::clientDate(
                     QDateTime::fromString("2024-03-20T22:00:00Z", Qt::ISODate)),
                 QStringLiteral("۲ حمل ۱۴۰۳"));
    }

    void textsInThreeLanguages()
    {
        QCOMPARE(NotificationTexts(lang("en")).noUnreadTitle(),
                 QStringLiteral("You have no unread notifications."));
        // The escape is a zero-width non-joiner, written out because it cannot be seen in the
        // text. Without it the comparison fails.
        QCOMPARE(NotificationTexts(lang("fa")).noUnreadTitle(),
                 QStringLiteral("هیچ اعلان خوانده نشده\u200Cای ندارید"));
        QCOMPARE(NotificationTexts(lang("ps")).noneLine(),
                 QStringLiteral("تاسو ته لا کومه خبرتیا نه ده استول شوې."));
    }
};

// No window system is needed, so a core application is enough. The .moc include below must stay,
// because the Q_OBJECT class is defined in this .cpp.
QTEST_GUILESS_MAIN(TestNotificationScreenRules)
#include "tst_notification_screen_rules.moc"
