#pragma once

#include "store/database.h"

#include <string>
#include <vector>

namespace tavlo {

class SqlDialect;

/**
 * One step of the schema. Steps run in order, each once, and are never
 * changed after they shipped: a new table or column is a new step at the end.
 */
struct Migration
{
    const char *purpose;
    std::string (*script)(const SqlDialect &dialect);
    /** Work SQL alone cannot do (filling a new table from old rows), after the script. */
    void (*fill)(Connection &c) = nullptr;
};

/** Every step, oldest first; the schema version is the number of steps applied. */
[[nodiscard]] const std::vector<Migration> &migrations();

/**
 * Brings the schema to the newest version, in one transaction. Safe to run
 * from several instances at once (PostgreSQL: under an advisory lock).
 */
void migrate(Database &db);
[[nodiscard]] int schemaVersion(Database &db);

} // namespace tavlo
