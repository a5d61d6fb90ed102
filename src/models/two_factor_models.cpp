/*
 * Turns the decoded JSON of two-factor answers into plain records, and a QR text into image bytes.
 * The helpers in the unnamed namespace check the type of a value before it is read, and the
 * fromJson functions go through the answer key by key, so the first value of a wrong type ends the
 * parse with std::invalid_argument before a record is returned. Some keys are checked although
 * nothing of them is stored. decodeQrImage works differently: text it cannot decode gives an empty
 * optional, not an exception.
 */
#include "models/two_factor_models.h"

#include "utils/value_readers.h"

#include <stdexcept>

namespace {

[[noreturn]] void wrongType(const char *key)
{
    throw std::invalid_argument(std::string("two-factor answer: wrong type for ") + key);
}

// A boolean, or false when absent or null.
bool optionalBool(const QVariantMap &json, const QString &key)
{
    const QVariant value = json.value(key);
    if (ValueReaders::isNull(value))
        return false;
    // QVariant::toBool would also convert a number or a text, so the type is compared first: 1 or
    // "true" is refused, not read as true.
    if (value.typeId() != QMetaType::Bool)
        wrongType(qPrintable(key));
    return value.toBool();
}

QString requiredText(const QVariantMap &json, const QString &key)
{
    const QVariant value = json.value(key);
    // An absent key gives an invalid QVariant, whose type is not QString either, so a missing key
    // is refused like a wrong type. An empty text passes.
    if (value.typeId() != QMetaType::QString)
        wrongType(qPrintable(key));
    return value.toString();
}

void checkOptionalText(const QVariantMap &json, const QString &key)
{
    const QVariant value = json.value(key);
    if (!ValueReaders::isNull(value) && value.typeId() != QMetaType::QString)
        wrongType(qPrintable(key));
}

} // namespace

TwoFactorStatus TwoFactorStatus::fromJson(const QVariantMap &json)
{
    TwoFactorStatus status;
    status.twoFactorEnabled = optionalBool(json, QStringLiteral("two_factor_enabled"));
    optionalBool(json, QStringLiteral("two_factor_setup_completed")); // checked, not kept
    return status;
}

TwoFactorSetup TwoFactorSetup::fromJson(const QVariantMap &json)
{
    TwoFactorSetup setup;
    setup.secret = requiredText(json, QStringLiteral("secret"));
    setup.qrCode = requiredText(json, QStringLiteral("qrCode"));
    requiredText(json, QStringLiteral("otpauth_url")); // required, not kept
    return setup;
}

std::optional<QByteArray> TwoFactorSetup::decodeQrImage(const QString &qrCode)
{
    // In "data:image/png;base64,iVBOR" the last comma is at index 21, so the text from index 22 is
    // decoded. The Base64 alphabet has no comma, so the cut cannot fall inside the data.
    const int comma = qrCode.lastIndexOf(QLatin1Char(','));
    const QString base64 = comma >= 0 ? qrCode.mid(comma + 1) : qrCode;
    // Without the abort option Qt skips characters outside the alphabet and returns damaged bytes.
    // Trimming covers white space at the ends only.
    auto decoded = QByteArray::fromBase64Encoding(base64.trimmed().toLatin1(),
                                                  QByteArray::AbortOnBase64DecodingErrors);
    // Empty input decodes without an error, hence the separate test for no bytes.
    if (!decoded || decoded.decoded.isEmpty())
        return std::nullopt;
    return decoded.decoded;
}

TwoFactorVerificationResult TwoFactorVerificationResult::fromJson(const QVariantMap &json)
{
    TwoFactorVerificationResult result;
    result.success = optionalBool(json, QStringLiteral("success"));
    checkOptionalText(json, QStringLiteral("message"));
    const QVariant data = json.value(QStringLiteral("data"));
    if (ValueReaders::isNull(data))
        return result;
    if (data.typeId() != QMetaType::QVariantMap)
        wrongType("data");
    const QVariant codes = data.toMap().value(QStringLiteral("backup_codes"));
    QStringList list;
    if (!ValueReaders::isNull(codes)) {
        if (codes.typeId() != QMetaType::QVariantList)
            wrongType("backup_codes");
        for (const QVariant &code : codes.toList()) {
            if (code.typeId() != QMetaType::QString)
                wrongType("backup_codes");
            list.append(code.toString());
        }
    }
    result.backupCodes = list;
    return result;
}
