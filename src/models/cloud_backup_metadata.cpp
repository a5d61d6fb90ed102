/*
 * Converts backup records and queued backup requests to JSON text and back, and joins two record
 * lists. Writing builds ordered JSON objects through metadataJson and pendingJson; reading a list
 * decodes the text into variant maps, then picks the fields with the read helpers. Missing or null
 * fields get defaults, but a value of the wrong type throws and ends the read of the whole list. A
 * time stamp travels in two parts, a QDateTime down to the millisecond and an int for the
 * microseconds past it, which must be read and written together.
 */
#include "models/cloud_backup_metadata.h"

#include "platform/clock.h"
#include "utils/iso_date_time.h"
#include "utils/json_codec.h"

#include <QRegularExpression>
#include <QHash>

#include <nlohmann/json.hpp>

#include <stdexcept>

namespace {

using OrderedJson = nlohmann::ordered_json;

// nlohmann's JSON holds strings as UTF-8, which is what toStdString gives.
OrderedJson text(const QString &s)
{
    return OrderedJson(s.toStdString());
}
OrderedJson optionalText(const std::optional<QString> &s)
{
    return s ? text(*s) : OrderedJson(nullptr);
}

// Marked noreturn because the read helpers call it in the middle of a check and go on as if the
// type were right.
[[noreturn]] void wrongType(const char *key)
{
    throw std::invalid_argument(std::string("backup record field has the wrong type: ") + key);
}

// A text field: the empty text when missing or null.
QString readText(const QVariantMap &json, const char *key)
{
    const QVariant v = json.value(QLatin1String(key));
    if (!v.isValid() || v.isNull())
        return {};
    if (v.typeId() != QMetaType::QString)
        wrongType(key);
    return v.toString();
}

std::optional<QString> readOptionalText(const QVariantMap &json, const char *key)
{
    const QVariant v = json.value(QLatin1String(key));
    if (!v.isValid() || v.isNull())
        return std::nullopt;
    if (v.typeId() != QMetaType::QString)
        wrongType(key);
    return v.toString();
}

bool readBool(const QVariantMap &json, const char *key)
{
    const QVariant v = json.value(QLatin1String(key));
    if (!v.isValid() || v.isNull())
        return false;
    if (v.typeId() != QMetaType::Bool)
        wrongType(key);
    return v.toBool();
}

// Sets both parts of the stamp. A record without one gets the current time with 0 microseconds, so
// reading the same record twice can give two records that are not equal.
QDateTime readTimestamp(const QVariantMap &json, int *micros)
{
    *micros = 0;
    const QVariant v = json.value(QStringLiteral("timestamp"));
    // Local time, so format later writes this stamp without a "Z".
    if (!v.isValid() || v.isNull())
        return Clock::instance().nowUtc().toLocalTime();
    if (v.typeId() != QMetaType::QString)
        wrongType("timestamp");
    // parse comes first: a text that is no date-time throws here, before its fraction is read.
    const QDateTime parsed = BackupTimestamp::parse(v.toString());
    *micros = BackupTimestamp::microsOf(v.toString());
    return parsed;
}

// All or nothing: a single item that is not an object throws, and the items before it are not
// returned. An empty array gives an empty list.
QList<QVariantMap> objectsOf(const QByteArray &json)
{
    const QVariant decoded = JsonCodec::decode(json); // throws on malformed text
    if (decoded.typeId() != QMetaType::QVariantList)
        throw std::invalid_argument("backup records must be a JSON array");
    QList<QVariantMap> out;
    for (const QVariant &item : decoded.toList()) {
        if (item.typeId() != QMetaType::QVariantMap)
            throw std::invalid_argument("backup records must be JSON objects");
        out.append(item.toMap());
    }
    return out;
}

OrderedJson metadataJson(const CloudBackupMetadata &m)
{
    // ordered_json keeps insertion order, so the order of these lines is the order of the keys in
    // the written text.
    OrderedJson j = OrderedJson::object();
    j["filename"] = text(m.filename);
    j["localFilename"] = text(m.localFilename);
    j["timestamp"] = text(BackupTimestamp::format(m.timestamp, m.timestampMicros));
    j["fileSize"] = m.fileSize;
    j["description"] = text(m.description);
    j["encryptionKeyId"] = text(m.encryptionKeyId);
    j["isAutomatic"] = m.isAutomatic;
    j["deviceId"] = optionalText(m.deviceId);
    j["dataHash"] = optionalText(m.dataHash);
    j["googleDriveFileId"] = optionalText(m.googleDriveFileId);
    j["workspaceId"] = optionalText(m.workspaceId);
    return j;
}

OrderedJson pendingJson(const PendingBackup &p)
{
    OrderedJson j = OrderedJson::object();
    j["timestamp"] = text(BackupTimestamp::format(p.timestamp, p.timestampMicros));
    j["isAutomatic"] = p.isAutomatic;
    j["description"] = optionalText(p.description);
    j["workspaceId"] = optionalText(p.workspaceId);
    return j;
}

} // namespace

QString BackupTimestamp::format(const QDateTime &value, int micros)
{
    // Padded to three digits because it is appended straight after the milliseconds: .123 with 7
    // becomes .123007. A value outside 1 to 999 adds nothing.
    const QString extra = micros > 0 && micros < 1000
                              ? QStringLiteral("%1").arg(micros, 3, 10, QLatin1Char('0'))
                              : QString();
    if (value.timeSpec() == Qt::UTC)
        return value.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")) + extra + QLatin1Char('Z');
    // A time with another offset or zone is converted to local time first, since the text carries
    // no zone.
    return value.toLocalTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")) + extra;
}

int BackupTimestamp::microsOf(const QString &text)
{
    // The fraction of the seconds: digits 4 to 6 are the microseconds past the millisecond.
    static const QRegularExpression fraction(QStringLiteral("T\\d{2}:?\\d{2}:?\\d{2}[.,](\\d+)"));
    const QRegularExpressionMatch m = fraction.match(text);
    if (!m.hasMatch())
        return 0;
    // The added zeros make sure that digits 4 to 6 exist: "1234" gives "400", so 400, and "5"
    // gives "000", so 0. Digits after the sixth are dropped, not rounded.
    return (m.captured(1) + QStringLiteral("000000")).mid(3, 3).toInt();
}

QDateTime BackupTimestamp::parse(const QString &text)
{
    const auto parsed = IsoDateTime::parse(text);
    if (!parsed)
        throw std::invalid_argument("backup record timestamp is not a date-time");
    return *parsed;
}

QByteArray CloudBackupMetadata::toJson() const
{
    return QByteArray::fromStdString(metadataJson(*this).dump());
}

CloudBackupMetadata CloudBackupMetadata::fromJson(const QVariantMap &json)
{
    CloudBackupMetadata m;
    m.filename = readText(json, "filename");
    m.localFilename = readText(json, "localFilename");
    m.timestamp = readTimestamp(json, &m.timestampMicros);
    const QVariant size = json.value(QStringLiteral("fileSize"));
    if (size.isValid() && !size.isNull()) {
        // Only a 64-bit integer passes; a map built in code with a plain int or a double throws as
        // well.
        if (size.typeId() != QMetaType::LongLong)
            wrongType("fileSize");
        m.fileSize = size.toLongLong();
    }
    m.description = readText(json, "description");
    m.encryptionKeyId = readText(json, "encryptionKeyId");
    m.isAutomatic = readBool(json, "isAutomatic");
    m.deviceId = readOptionalText(json, "deviceId");
    m.dataHash = readOptionalText(json, "dataHash");
    m.googleDriveFileId = readOptionalText(json, "googleDriveFileId");
    m.workspaceId = readOptionalText(json, "workspaceId");
    return m;
}

// The listed records decide what comes out. With A and B listed and B and C saved, the result is A
// unchanged and B completed from its saved record; C is left out.
QList<CloudBackupMetadata> CloudBackupMetadata::merge(const QList<CloudBackupMetadata> &listed,
                                                      const QList<CloudBackupMetadata> &saved)
{
    QHash<QString, CloudBackupMetadata> byId;
    for (const auto &record : saved) {
        // A saved record without a Drive identifier cannot be matched to a listed one, so it is
        // skipped.
        if (record.googleDriveFileId)
            byId.insert(*record.googleDriveFileId, record); // the last one counts
    }
    QList<CloudBackupMetadata> out;
    out.reserve(listed.size());
    for (const auto &record : listed) {
        if (!record.googleDriveFileId || !byId.contains(*record.googleDriveFileId)) {
            out.append(record);
            continue;
        }
        // value returns a temporary copy; binding it to a const reference keeps it alive to the
        // end of this pass.
        const CloudBackupMetadata &known = byId.value(*record.googleDriveFileId);
        CloudBackupMetadata merged = record;
        // These four are taken over even when empty or none in the saved record, replacing what
        // the listed one had. The other fields, such as size and time, stay as listed.
        merged.encryptionKeyId = known.encryptionKeyId;
        merged.deviceId = known.deviceId;
        merged.dataHash = known.dataHash;
        merged.workspaceId = known.workspaceId;
        out.append(merged);
    }
    return out;
}

QByteArray CloudBackupMetadata::listToJson(const QList<CloudBackupMetadata> &records)
{
    OrderedJson array = OrderedJson::array();
    for (const auto &r : records)
        array.push_back(metadataJson(r));
    return QByteArray::fromStdString(array.dump());
}

QList<CloudBackupMetadata> CloudBackupMetadata::listFromJson(const QByteArray &json)
{
    QList<CloudBackupMetadata> out;
    for (const QVariantMap &object : objectsOf(json))
        out.append(fromJson(object));
    return out;
}

QByteArray PendingBackup::toJson() const
{
    return QByteArray::fromStdString(pendingJson(*this).dump());
}

PendingBackup PendingBackup::fromJson(const QVariantMap &json)
{
    PendingBackup p;
    p.timestamp = readTimestamp(json, &p.timestampMicros);
    p.isAutomatic = readBool(json, "isAutomatic");
    p.description = readOptionalText(json, "description");
    p.workspaceId = readOptionalText(json, "workspaceId");
    return p;
}

QByteArray PendingBackup::listToJson(const QList<PendingBackup> &queue)
{
    OrderedJson array = OrderedJson::array();
    for (const auto &p : queue)
        array.push_back(pendingJson(p));
    return QByteArray::fromStdString(array.dump());
}

// One damaged request makes the whole read throw, so the caller gets no part of the queue.
QList<PendingBackup> PendingBackup::listFromJson(const QByteArray &json)
{
    QList<PendingBackup> out;
    for (const QVariantMap &object : objectsOf(json))
        out.append(fromJson(object));
    return out;
}
