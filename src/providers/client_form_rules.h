// The rules of the client forms (add and edit), kept out of the screens: field checks, the
// maps handed to the local-first create and update, the texts for each refusal code, the
// opening-balance rows and the search of the client list.
#pragma once

#include "models/client.h"
#include "models/client_correction.h"
#include "models/new_client.h"
#include "utils/text_language.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

#include <optional>

class AppLocalizations;

// The messages of the identity fields; the add form takes them from the catalogue, the edit
// form carries its own.
struct ClientFieldMessages
{
    QString fullNameRequired;
    QString fatherNameRequired;
    QString nationalIdRequired;
    QString nationalIdDigitsOnly;
    QString nationalIdLength;
    QString phoneRequired;
    QString phoneFormat;
    QString nameTooLong; // names the bound

    static ClientFieldMessages addForm(const AppLocalizations &l10n);
    static ClientFieldMessages editForm(TextLanguage language);
};

// One opening-balance row of the add form.
struct OpeningBalanceDraft
{
    QString amountText; // as the field shows it
    QString currency;   // wire name
    QString type = QStringLiteral("Deposit");

    // The amount under the ledger's amount rule (LedgerAmount::read, no sign); none when it is
    // no amount or larger than the ledger keeps exactly.
    std::optional<double> amount() const;
};

namespace ClientFormRules {

// Field checks on the raw text as typed; none when the text passes.
std::optional<QString> checkFullName(const QString &text, const ClientFieldMessages &m);
std::optional<QString> checkFatherName(const QString &text, const ClientFieldMessages &m);
std::optional<QString> checkNationalId(const QString &text, const ClientFieldMessages &m);
std::optional<QString> checkPhone(const QString &text, const ClientFieldMessages &m);
// The custom password of the add form (only while generation is off).
std::optional<QString> checkCustomPassword(const QString &text, const AppLocalizations &l10n);
// An opening-balance row that is shown: a missing amount or one not above zero.
std::optional<QString> checkOpeningAmount(const OpeningBalanceDraft &draft,
                                          TextLanguage language);

struct ClientFields
{
    QString fullName;
    QString fatherName;
    QString nationalId;
    QString phoneNumber;
    QString address;
};

// The client to create: one-line texts cleaned, the address none when empty, every draft in
// order.
NewClient newClient(const ClientFields &fields, const QString &password,
                    const QList<OpeningBalanceDraft> &drafts);
// The correction of a stored client: the phone only when it may be edited, the address none
// when empty.
ClientCorrection correction(const ClientFields &fields, bool canEditPhone);

// A phone may change once the workspace gave the client its sign-in name.
bool canEditPhone(const Client &client);

// What the ledger said when it refused a save: its code and its text, each where given.
struct SaveRefusal
{
    std::optional<QString> code;
    std::optional<QString> message;
};

// The text shown for a refused creation or update.
QString creationError(const SaveRefusal &refusal, const AppLocalizations &l10n);
QString updateError(const SaveRefusal &refusal, TextLanguage language);

// --- Opening balances ---

// "Rial", "ChequeToman", "Afghani", "Dollar", "Kaldar", "Euro", "Lira".
const QStringList &currencyOrder();
// The display name of a wire name in a language; any other text unchanged.
QString currencyName(const QString &wireName, TextLanguage language);
// The first currency of the order that no draft uses; none when all seven are taken.
std::optional<QString> nextFreeCurrency(const QList<OpeningBalanceDraft> &drafts);
// The choices of one row's currency menu: the order without those other rows use.
QStringList currencyChoices(const QList<OpeningBalanceDraft> &drafts, int row);
// "Received" / "Paid" in a language.
QString openingTypeName(const QString &type, TextLanguage language);
// An opening amount of the success dialog: a number rounded and grouped, in the digits of
// the language (Persian in Dari and Pashto); other values as their text.
QString previewAmount(const QVariant &value, TextLanguage language);

} // namespace ClientFormRules

namespace ClientSearch {

// The list's match rule: full name (case-insensitive), phone, national id, father's name
// (case-insensitive) and address (case-insensitive), each with Persian digits read as ASCII.
// The sign-in name is not searched.
bool matches(const Client &client, const QString &query);
QList<Client> filter(const QList<Client> &clients, const QString &query);
// The count line: the matches while a query is typed, else the larger of the reported total
// and the loaded list.
int displayedCount(const QString &query, int totalCount, int loadedCount, int matchCount);

} // namespace ClientSearch
