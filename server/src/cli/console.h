#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace tavlo::cli {

/** Removes "--name value" or "--name=value" from args and returns the value ("" when absent). */
std::string takeOption(std::vector<std::string> &args, const std::string &name);

/**
 * A password from standard input: asked twice without echo on a terminal,
 * else read as one line. Never from the command line, which every user of
 * the machine can see.
 */
[[nodiscard]] std::string readPassword();

/** Writes text and a line end to a file readable by its owner only. */
void writeOwnerOnly(const std::filesystem::path &path, const std::string &text);

} // namespace tavlo::cli
