// Makes sure the signed-in workspace has its row in the database and that the row carries the
// accountant's current name and phone number. Runs inside the caller's transaction, so a
// failure rolls back with the caller's work.
#pragma once

#include <QString>

class Db;
class WorkspaceIdentity;

class WorkspaceBootstrap
{
public:
    // timestamp: the stamp written as created_at (new row) and updated_at; empty for now.
    static void ensure(Db &transaction, const WorkspaceIdentity &identity,
                       const QString &timestamp = {});
    // Whether the row is there and already carries the identity's name and phone: ensure()
    // would change nothing but its stamp. Only reads, so it works on a full disk and in a read.
    static bool isCurrent(Db &db, const WorkspaceIdentity &identity);
};
