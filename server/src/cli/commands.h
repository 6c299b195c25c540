#pragma once

#include "core/settings.h"

#include <string>
#include <vector>

namespace tavlo::cli {

// The sub-commands of tavlopos-server. Each returns the exit code; bad
// options throw std::invalid_argument (exit code 2), other failures any
// other exception (exit code 1).

/** Runs the server until SIGINT or SIGTERM; prints "listening on ADDRESS:PORT". */
int serve(const Settings &settings);
/** Creates a shop with its intake key (printed once); the password comes from standard input. */
int addShop(const Settings &settings, std::vector<std::string> args);
/** Gives the shop a new intake key for its online storefront and prints it; the old one ends. */
int intakeKey(const Settings &settings, std::vector<std::string> args);
/** Replaces a forgotten password (from standard input); the shop's devices sign in again. */
int setPassword(const Settings &settings, std::vector<std::string> args);
/** Brings the schema up to date and prints its version. */
int migrate(const Settings &settings);
/** Creates the demo shop once and prints its e-mail and password (see demoseed.cpp). */
int seedDemo(const Settings &settings);

} // namespace tavlo::cli
