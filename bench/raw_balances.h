// The balances per client and currency from one grouped pass over the transactions, without
// the store's client, link and period joins or its maintained totals: what every return to the
// balance list or the dashboard would cost if the totals were summed from the rows each time.
#pragma once

namespace RawBalances {

// ?1 is the workspace.
inline const char *const kGroupedSql =
    "SELECT party, currency, TOTAL(amount) AS net FROM ("
    " SELECT sender_id AS party, sender_currency AS currency,"
    "  CASE WHEN LOWER(type) = 'deposit' THEN sender_amount ELSE -sender_amount END AS amount"
    "  FROM \"transaction\" WHERE ws_id = ?1 AND deleted_at IS NULL AND voided_at IS NULL"
    "  AND status = 'Confirmed'"
    " UNION ALL"
    " SELECT receiver_id, receiver_currency, receiver_amount FROM \"transaction\""
    "  WHERE ws_id = ?1 AND deleted_at IS NULL AND voided_at IS NULL AND status = 'Confirmed'"
    "  AND receiver_id IS NOT NULL AND money_route <> 'InternalTransfer'"
    ") GROUP BY party, currency";

} // namespace RawBalances
