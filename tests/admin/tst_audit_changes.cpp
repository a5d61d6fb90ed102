/*
 * Checks how two sets of audit values become a list of changes, how each change is worded for the
 * card and for the dialog, and how loaded entries are filtered. auditChanges yields the changes
 * once, and the two line functions format the same change differently. It takes sorted maps as
 * well as ordered JSON objects, and the order of the result follows the container. The remaining
 * slots cover the browser name, the shortened record id and the search.
 */
#include "admin/models/audit_changes.h"

#include "utils/json_codec.h"

#include <QTest>

using namespace admin;

Q_DECLARE_METATYPE(QVariantMap)

namespace {
AuditLog entry(const QString &admin, const QString &action, const QString &table,
               std::optional<QString> recordId)
{
    AuditLog log;
    // Joining name and action gives each entry a distinct, readable id such as SecondLOGIN, by
    // which the filter checks name the entries they expect.
    log.id = admin + action;
    log.adminName = admin;
    log.actionType = action;
    log.tableName = table;
    log.recordId = std::move(recordId);
    return log;
}
} // namespace

// The change lines shared by the audit card and its details dialog, and the page's filter.
class tst_AuditChanges : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void changedKeys_data()
    {
        QTest::addColumn<QVariantMap>("before");
        QTest::addColumn<QVariantMap>("after");
        QTest::addColumn<QStringList>("card");
        QTest::addColumn<QStringList>("dialog");
        // Numbers are compared by value: an integer 1 and a double 1.0 are no change.
        QTest::newRow("same values give nothing")
            << QVariantMap{{"status", "active"}, {"n", 1}} << QVariantMap{{"status", "active"}, {"n", 1.0}}
            << QStringList() << QStringList();
        // is_active is missing from the old values and is shown as null. The card puts a Persian
        // label in place of a known key, while the dialog keeps the raw key and puts quotes round
        // the values. is_active comes first because a QVariantMap is sorted by key.
        QTest::newRow("missing old is null, known names on the card")
            << QVariantMap{{"status", "active"}}
            << QVariantMap{{"status", "suspended"}, {"is_active", false}}
            << QStringList{"• فعال/غیرفعال: null → false", "• وضعیت: active → suspended"}
            << QStringList{"• is_active: \"null\" → \"false\"", "• status: \"active\" → \"suspended\""};
        // Keys without a label, such as limits and tags, appear on the card unchanged.
        QTest::newRow("nested values as compact JSON")
            << QVariantMap{{"limits", QVariantMap{{"max", 5}}}}
            << QVariantMap{{"limits", QVariantMap{{"max", 6}}}, {"tags", QVariantList{"a", 2}}}
            << QStringList{"• limits: {\"max\":5} → {\"max\":6}", "• tags: null → [\"a\",2]"}
            << QStringList{"• limits: \"{\"max\":5}\" → \"{\"max\":6}\"",
                           "• tags: \"null\" → \"[\"a\",2]\""};
        // Nested objects are compared by content, so two separately built maps with equal entries
        // give no line.
        QTest::newRow("equal nested values give nothing")
            << QVariantMap{{"limits", QVariantMap{{"max", 5}}}}
            << QVariantMap{{"limits", QVariantMap{{"max", 5}}}} << QStringList() << QStringList();
        QTest::newRow("old null differs from a text")
            << QVariantMap{{"email", QVariant::fromValue(nullptr)}} << QVariantMap{{"email", "a@b.c"}}
            << QStringList{"• ایمیل: null → a@b.c"} << QStringList{"• email: \"null\" → \"a@b.c\""};
    }
    void changedKeys()
    {
        QFETCH(QVariantMap, before);
        QFETCH(QVariantMap, after);
        QStringList card, dialog;
        for (const AuditChange &c : auditChanges(before, after)) {
            card << auditCardLine(c);
            dialog << auditDialogLine(c);
        }
        QTEST(card, "card");
        QTEST(dialog, "dialog");
    }

    // As the audit answer gives them: the changes in the service's order, not the alphabet.
    void changesKeepTheServiceOrder()
    {
        // The decoder is told which fields to keep as ordered objects. A QVariantMap would sort
        // the keys and give address, email, status.
        const QVariantMap entry =
            JsonCodec::decode(R"({"old_values":{"status":"active","email":"a"},)"
                              R"("new_values":{"status":"blocked","email":"b","address":"c"}})",
                              {QStringLiteral("old_values"), QStringLiteral("new_values")})
                .toMap();
        const auto before = entry.value("old_values").value<JsonCodec::OrderedObject>();
        const auto after = entry.value("new_values").value<JsonCodec::OrderedObject>();
        QStringList keys;
        for (const AuditChange &c : auditChanges(before, after))
            keys << c.key;
        // address exists only in the new values and still counts as a change.
        QCOMPARE(keys, QStringList({"status", "email", "address"}));
    }

    void browserNames_data()
    {
        QTest::addColumn<QString>("agent");
        QTest::addColumn<QString>("name");
        // The text names Chrome, Safari and Edge together, and Chrome wins. The next row puts
        // Safari first to show that the position in the text doesn't decide.
        QTest::newRow("edge also names chrome") << "Mozilla/5.0 Chrome/120.0 Safari/537.36 Edg/120 Edge" << "Chrome";
        QTest::newRow("safari and chrome") << "Safari/605 Chrome/99" << "Chrome";
        QTest::newRow("safari") << "Mozilla/5.0 Version/17 Safari/605.1.15" << "Safari";
        // Names are matched with their exact case, so this gives the "unknown browser" text, as an
        // empty agent does.
        QTest::newRow("lower case") << "firefox/1" << "مرورگر ناشناس";
        QTest::newRow("empty") << "" << "مرورگر ناشناس";
    }
    void browserNames()
    {
        QFETCH(QString, agent);
        QTEST(auditBrowserName(agent), "name");
    }

    void recordIds()
    {
        // At most eight characters are kept. The dots are added even when the id is shorter and
        // nothing was cut.
        QCOMPARE(auditRecordIdText("abcde"), QString("ID: abcde..."));
        QCOMPARE(auditRecordIdText("abcdefgh1234"), QString("ID: abcdefgh..."));
    }

    void filterOverLoadedEntries()
    {
        // Two admins differ only in the case of their name, so a search that ignores case must
        // find both.
        const QList<AuditLog> logs = {
            entry("Root Admin", "UPDATE", "accountant", QString("acc-77")),
            entry("Second", "LOGIN", "admin", std::nullopt),
            entry("second", "CREATE", "client", QString("cl-1")),
        };
        // Reduces a result to its ids, which keeps order and content comparable in a single check.
        auto ids = [](const QList<AuditLog> &list) {
            QStringList out;
            for (const AuditLog &l : list)
                out << l.id;
            return out;
        };
        QCOMPARE(ids(filterAuditLogs(logs, {}, {}, "SECOND")), (QStringList{"SecondLOGIN", "secondCREATE"}));
        // The search also covers the Persian labels: this word is the label of LOGIN, and the one
        // in the next check is the label of the client table.
        QCOMPARE(ids(filterAuditLogs(logs, {}, {}, "ورود")), QStringList{"SecondLOGIN"});
        QCOMPARE(ids(filterAuditLogs(logs, {}, {}, "مشتریان")), QStringList{"secondCREATE"});
        // Part of a record id is enough, in either case. The LOGIN entry has no record id and must
        // simply not match.
        QCOMPARE(ids(filterAuditLogs(logs, {}, {}, "ACC-7")), QStringList{"Root AdminUPDATE"});
        QCOMPARE(ids(filterAuditLogs(logs, "CREATE", "client", {})), QStringList{"secondCREATE"});
        // Action and table must both match the same entry. CREATE and admin each occur in the
        // list, but not together, so the result is empty.
        QCOMPARE(ids(filterAuditLogs(logs, "CREATE", "admin", {})), QStringList());
        // Folded as every search is: Arabic yeh, tatweel, a hidden mark and Persian digits.
        QCOMPARE(ids(filterAuditLogs(logs, {}, {}, QString::fromUtf8("مشتـري\u200cان"))),
                 QStringList{"secondCREATE"});
        QCOMPARE(ids(filterAuditLogs(logs, {}, {}, QString::fromUtf8("acc-۷۷"))),
                 QStringList{"Root AdminUPDATE"});
        // Not trimmed: a blank matches only where a blank is.
        QCOMPARE(ids(filterAuditLogs(logs, {}, {}, " admin")), QStringList{"Root AdminUPDATE"});
    }
};

QTEST_GUILESS_MAIN(tst_AuditChanges)
#include "tst_audit_changes.moc"
