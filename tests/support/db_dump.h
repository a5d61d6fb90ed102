// A text picture of a whole database (user version, every schema object with its creating
// statement, every row of every table in rowid order), for before/after comparisons.
#pragma once

#include <QString>

class Db;

namespace DbDump {
QString dump(Db &db);
}
