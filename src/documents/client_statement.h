// One client's statement as that client sees it: every stored row of the client becomes a
// statement row (what the client received or paid, in the client's own amount and currency),
// narrowed by date and totalled per currency. It lays out the rows it is given; the
// statement's page state reads them (providers/client_statement_pages.h).
//
// Balances follow LedgerBalanceRule, the rule of OfflineStore::clientBalanceSummary, so a
// client's balance is one figure on the dashboard, the statement, its PDF and its receipt.
// Days are Kabul days of the stored stamps (texts without a zone keep their own day).
#pragma once

#include "models/client.h"
#include "models/client_transaction_row.h"
#include "models/statement_row.h"
#include "models/statement_summary.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>

class AppLocalizations;

namespace ClientStatement {

// Status texts of a statement row.
QString confirmedText(); // "تکمیل شده"
QString pendingText();   // "در انتظار"

// The Persian name of a currency wire name; empty for anything else.
QString currencyLabel(const QVariant &wireName);

// An ISO-8601 date-time, or none for an absent, blank or unreadable value.
std::optional<QDateTime> parseRawDate(const QVariant &value);
// The Kabul day of a stored stamp (a text without a zone keeps its own day).
std::optional<QDate> dayOf(const QVariant &rawDate);
// "yyyy/MM/dd" in Persian digits of dayOf(text); none when the text carries no readable date.
std::optional<QString> solarDateOf(const QVariant &text);

// The statement row of a stored row for the client with id clientId. undated: the "date" of
// a row without a readable date.
StatementRow formatRow(const ClientTransactionRow &stored, const QString &clientId,
                       const QString &localeName, const QString &undated);
QList<StatementRow> formatRows(const QList<ClientTransactionRow> &stored, const QString &clientId,
                               const QString &localeName, const QString &undated);

// Rows whose day lies in [start, end] (either end optional, both inclusive); with a range set
// a row without a readable date is dropped. With neither end every dated row passes.
QList<StatementRow> filterByDateRange(const QList<StatementRow> &rows,
                                      const std::optional<QDate> &start,
                                      const std::optional<QDate> &end);
QList<StatementRow> pendingRows(const QList<StatementRow> &rows);

// Received, paid and net per currency, and the commission, of the confirmed rows.
StatementSummary summarize(const QList<StatementRow> &rows);

// Whole number, grouped by three with ",", Persian digits; a text that already has "," only
// gets Persian digits. Unreadable values count 0.
QString formatCurrency(const QVariant &value);
// formatCurrency with a negative value's minus written behind the figures ("۱,۲۵۰-").
QString formatBalance(double value);

// "name - father - phone" (phone in Persian digits), empty parts left out.
QString clientLabel(const Client &client);
// Clients whose name, phone or father's name contains text (case-insensitive); all for "".
QList<Client> filterClients(const QList<Client> &clients, const QString &text);
// The index of the client whose id is initialClientId, else 0; -1 for no clients.
int initialClientIndex(const QList<Client> &clients, const std::optional<QString> &initialClientId);

// The statement transaction list's filters: the row's perspective currency equals currency
// (when one is chosen) and, when both dates are set, the row's day lies in the range.
QList<StatementRow> filterListRows(const QList<StatementRow> &rows,
                                   const std::optional<QString> &currency,
                                   const std::optional<QDate> &start,
                                   const std::optional<QDate> &end);

// Texts of the statement transaction list's cards.
// Absent gives "0" (ASCII); a text with "," stays as it is; else whole and grouped; then all
// digits Persian.
QString listFormatCurrency(const QVariant &value);
// A wire or Persian currency name in the catalogue's language; anything else unchanged.
QString listLocalizedCurrency(const QString &currency, const AppLocalizations &catalogue);
// A wire name through its Persian name to the catalogue's; other texts through the same rule.
QString listCurrencyText(const QString &currency, const AppLocalizations &catalogue);
QString listTypeText(const QString &type, const AppLocalizations &catalogue);
QString listStatusText(const QString &status, const AppLocalizations &catalogue);

} // namespace ClientStatement
