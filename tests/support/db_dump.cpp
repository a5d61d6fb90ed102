/*
 * Turns a database into lines of text in a fixed order, first the version and schema, then the
 * table rows, so that two dumps can be compared as strings.
 */
#include "db_dump.h"

#include "local/db.h"
#include "utils/json_codec.h"

#include <QStringList>

QString DbDump::dump(Db &db)
{
    QStringList lines;
    lines << QStringLiteral("user_version %1").arg(db.userVersion());
    const QList<QVariantMap> objects = db.query(
        QStringLiteral("SELECT type, name, tbl_name, sql FROM sqlite_master ORDER BY type, name;"));
    for (const QVariantMap &object : objects)
        lines << QStringLiteral("%1 %2: %3")
                     .arg(object.value("type").toString(), object.value("name").toString(),
                          object.value("sql").toString());
    for (const QVariantMap &object : objects) {
        if (object.value("type").toString() != QStringLiteral("table"))
            continue;
        const QString table = object.value("name").toString();
        // SQLite's own tables keep their schema line above, but their rows are left out.
        if (table.startsWith(QStringLiteral("sqlite_")))
            continue;
        // A table name can't be a bound parameter, so it is quoted into the statement. Ordering by
        // rowid needs a table that has one.
        const QList<QVariantMap> rows = db.query(
            QStringLiteral("SELECT * FROM %1 ORDER BY rowid;").arg(Db::quoteIdentifier(table)));
        for (const QVariantMap &row : rows)
            lines << table + QStringLiteral(" ") + QString::fromUtf8(JsonCodec::encode(row));
    }
    return lines.join(QLatin1Char('\n'));
}
