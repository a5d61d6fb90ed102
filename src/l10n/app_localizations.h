// The text catalogue: the accountant- and client-facing texts in English, Dari and Pashto,
// one per key, read through typed accessors. An instance is a small immutable value that
// knows its language and its locale name ("en", "fa", "ps", "fa_AF" or "ps_AF"); the texts
// live in the translators' tables (LocalizationTables). The regional catalogues fa_AF and
// ps_AF have exactly the texts of Dari and Pashto.
#pragma once

#include "l10n/app_localizations_keys.h"
#include "utils/text_language.h"

#include <QLocale>
#include <QString>
#include <QStringList>

#include <optional>

class QObject;
class CoreLocalizations;
class ReportLocalizations;
class ClientReportLocalizations;
class E2eeClientLocalizations;
class ArchiveLocalizations;
class TransactionLocalizations;

class AppLocalizations
{
public:
    // lookupAppLocalizations: the catalogue for a locale (canonical language and country).
    // The first argument may be a whole locale name ("fa_AF", "en-US"); a territory without a
    // catalogue of its own falls back to its language ("en_US" -> "en", "fa_IR" -> "fa").
    // Empty, with a warning naming the locale, for a language other than en, fa and ps.
    static std::optional<AppLocalizations> lookup(const QLocale &locale);
    static std::optional<AppLocalizations> lookup(const QString &languageCode,
                                                  const QString &countryCode = {});
    // The same, never empty: English stands in for a language without a catalogue. Callers
    // that need a catalogue whatever they were given use these, never `*lookup(...)`.
    static AppLocalizations forLocale(const QLocale &locale);
    static AppLocalizations forLocaleName(const QString &localeName);
    // The delegate's question: is the locale's language one of en, fa, ps?
    static bool isSupported(const QLocale &locale);
    // The locales the application registers, in order: "en", "fa", "fa_AF", "ps", "ps_AF".
    static QStringList supportedLocaleNames();

    // The catalogue of the localization scope around context: the locale of the nearest
    // object up the parent chain that has one (widgets do), else the application's default
    // locale, which the root sets. Outside any supported locale this is a programming error
    // and throws std::logic_error.
    static AppLocalizations of(const QObject *context = nullptr);

    QString localeName() const { return m_localeName; }
    TextLanguage textLanguage() const { return m_language; }
    // The text with its digits as this language shows numbers (Persian in Dari and Pashto).
    QString localDigits(const QString &text) const { return ::localDigits(m_language, text); }

    // Plain texts.
#define VANDRIMEL_DECLARE_TEXT(key) QString key() const;
    VANDRIMEL_CATALOGUE_TEXTS(VANDRIMEL_DECLARE_TEXT)
#undef VANDRIMEL_DECLARE_TEXT
    // The key "delete" (a C++ keyword).
    QString deleteLabel() const;

    // Text builders: integers in Latin digits without grouping, text arguments unchanged.
    QString affectedCurrentPeriod(const QString &clientName) const;
    QString choosePasswordResetMethod(const QString &clientName) const;
    QString closeAccountFor(const QString &clientName) const;
    QString closeTransactionPeriodFor(const QString &clientName) const;
    QString confirmedTransactionCount(qint64 count) const;
    QString connectedAs(const QString &account) const;
    QString deletedTransactionsRecoveryQueued(qint64 count) const;
    QString enterCustomPasswordFor(const QString &clientName) const;
    QString fatherValue(const QString &fatherName) const;
    // Refusals that name their bound, in the language's digits: the largest amount the ledger
    // keeps, and the longest name.
    QString amountTooLarge() const;
    QString nameTooLong() const;
    // Said beside a name field: how long a name may be.
    QString nameLengthHint() const;
    QString finalBalance(const QString &balances) const;
    QString noSearchResultFor(const QString &query) const;
    QString openingConflicts(qint64 count) const;
    QString pendingTransactionCount(qint64 count) const;
    QString receiverAmountValue(const QString &amount) const;
    QString receiverValueLabel(const QString &name) const;
    QString recoverDeletedTransactionsQuestion(qint64 count) const;
    QString safePendingNotice(qint64 count) const;
    QString senderValueLabel(const QString &name) const;
    QString someDeletedTransactionsRecoveryBlocked(qint64 count) const;
    QString syncApprovedDeviceCount(qint64 count) const;
    QString syncCompletedWithSetAside(qint64 count) const;
    QString syncSetAsideTitle(qint64 count) const;
    QString syncDiagnosticCode(const QString &code) const;
    // The encrypted synchronisation's state, named as that sync's: the page also shows the
    // sync with the service, which does send the ledger.
    QString syncEncryptedStateTitle(const QString &state) const;
    QString syncRetryScheduled(const QString &time) const;
    QString totalClientsCount(qint64 count) const;
    QString transactionCount(qint64 count) const;
    QString unreadNotificationsCount(qint64 count) const;

    // The extension groups, choosing their language by this catalogue's locale name.
    CoreLocalizations core() const;
    ReportLocalizations report() const;
    ClientReportLocalizations clientReport() const;
    E2eeClientLocalizations e2eeClient() const;
    ArchiveLocalizations archive() const;
    TransactionLocalizations transaction() const;

    // Every key of the catalogue's table: the plain keys, "delete" and the builders.
    static QStringList keys();
    // The builders' keys with their argument names, as the tables must spell them.
    static QList<std::pair<QString, QStringList>> builderArguments();

    // A catalogue with any locale name (the groups read only the name); lookup() is the
    // normal way to get one.
    AppLocalizations(TextLanguage language, const QString &localeName);

private:
    QString text(const QString &key) const;
    QString build(const QString &key, const QString &name, const QString &value) const;

    TextLanguage m_language;
    QString m_localeName;
};
