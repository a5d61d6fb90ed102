// What the open needs to find the transactions that may lack their account-period links without
// reading every transaction. A transaction written after the last check has a higher rowid
// than the one recorded in period_link_check; one written earlier can only lose a link when a
// link row is deleted or when the row's parties change, and triggers note those
// rows in period_link_recheck. Deleting a transaction lowers the recorded rowid, since its
// rowid may be given to a later row. The triggers live in the file, so they see every writer.
//
// The same for the clients that may lack a current account period: a client can only lose it
// when it is written (inserted, or its current period or id changed) or when its current
// period is deleted or renumbered, and triggers note that client in client_period_recheck when
// it lacks its period then. The note goes when the period is written.
#pragma once

#include <QString>
#include <QStringList>

namespace PeriodLinkCheckSql {

// The one-row record of the highest checked rowid and the table of rows to look at again.
QStringList tables();
QStringList triggerNames();
QStringList triggers();

// The table of clients to look at again, and its triggers.
QStringList clientTables();
QStringList clientTriggerNames();
QStringList clientTriggers();

} // namespace PeriodLinkCheckSql
