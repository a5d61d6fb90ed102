// The client forms' saving apart from their widgets: creating a client (with the password
// verifier prepared while the accountant typed) and correcting one, through the local-first
// client writes, and the balance cache marked stale after either. One save at a time. A screen
// owns one and redraws on changed(); it dies with the screen, so an answer that arrives later
// is dropped.
#pragma once

#include "models/client.h"
#include "models/client_correction.h"
#include "models/created_client.h"
#include "models/new_client.h"
#include "models/reply.h"
#include "providers/client_form_rules.h"
#include "providers/page_outcome.h"

#include <QObject>
#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

// A save's outcome: "busy" while another save runs, "refused" with the store's answer (the
// screen words it), "failed" when the save could not be made at all. A created client comes
// with what its dialog shows: name, phone and sign-in name as stored (the name and phone as
// sent when the stored row did not read), its opening balances and the password; a corrected
// one with the client as stored.
struct ClientSaveOutcome : PageOutcome
{
    ClientFormRules::SaveRefusal refusal;
    std::optional<Client> client;
    QString name;
    QString phone;
    QString username;
    QList<CreatedClient::Opening> openings;
    QString password;
};

class ClientFormState : public QObject
{
    Q_OBJECT
public:
    struct Sources
    {
        std::function<QCoro::Task<Reply<CreatedClient>>(NewClient client,
                                                        std::optional<QString> verifier)>
            create;
        std::function<QCoro::Task<Reply<Client>>(QString clientId, ClientCorrection correction)>
            update;
        // The verifier prepared for the typed password (nothing: the store hashes it).
        std::function<QCoro::Task<std::optional<QString>>(QString password)> passwordVerifier;
        std::function<QCoro::Task<void>()> markBalancesDirty;

        static Sources standard();
    };

    explicit ClientFormState(Sources sources, QObject *parent = nullptr);

    bool isSubmitting() const { return m_submitting; }

    QCoro::Task<ClientSaveOutcome> create(NewClient client);
    QCoro::Task<ClientSaveOutcome> update(QString clientId, ClientCorrection correction);

Q_SIGNALS:
    void changed();

private:
    void setSubmitting(bool submitting);

    Sources m_sources;
    bool m_submitting = false;
};
