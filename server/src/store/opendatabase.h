#pragma once

#include "core/settings.h"
#include "store/database.h"

#include <memory>

namespace tavlo {

/**
 * Opens the database the settings name (a PostgreSQL URL, or the SQLite file
 * in the data directory) with a pool of threads + 2 connections (PostgreSQL:
 * Settings::postgresConnections()), and brings
 * its schema up to date.
 */
[[nodiscard]] std::unique_ptr<Database> openDatabase(const Settings &settings);

} // namespace tavlo
