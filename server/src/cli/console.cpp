/*
 * Console helpers for the commands: taking options out of an argument list, reading a password
 * without showing it, and writing a file only its owner can read. Prompts go to standard error,
 * which keeps standard output for results.
 */
#include "cli/console.h"

#include <fstream>
#include <iostream>
#include <stdexcept>

#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace tavlo::cli {
namespace {

std::string readLine(bool echo)
{
    termios old{};
    bool tty = isatty(STDIN_FILENO) && tcgetattr(STDIN_FILENO, &old) == 0;
    if (tty && !echo) {
        termios quiet = old;
        // Only echo is turned off; line editing still works.
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
    }
    std::string line;
    bool ok = static_cast<bool>(std::getline(std::cin, line));
    if (tty && !echo) {
        // Restored before the failure check below, so end of input does not leave the terminal
        // silent.
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &old);
        std::cerr << '\n';
    }
    if (!ok)
        throw std::runtime_error("no password on standard input");
    // Input with Windows line endings leaves a carriage return that would become part of the
    // password.
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return line;
}

} // namespace

std::string takeOption(std::vector<std::string> &args, const std::string &name)
{
    for (std::size_t i = 0; i < args.size(); ++i) {
        // A name that comes last has no value and stays in args, where the caller can report it.
        if (args[i] == name && i + 1 < args.size()) {
            std::string v = args[i + 1];
            args.erase(args.begin() + static_cast<long>(i),
                       args.begin() + static_cast<long>(i) + 2);
            return v;
        }
        if (args[i].rfind(name + "=", 0) == 0) {
            std::string v = args[i].substr(name.size() + 1);
            args.erase(args.begin() + static_cast<long>(i));
            return v;
        }
    }
    return {};
}

std::string readPassword()
{
    // Piped input is read once, with no prompt or repeat.
    if (!isatty(STDIN_FILENO))
        return readLine(false);
    std::cerr << "Password: " << std::flush;
    std::string first = readLine(false);
    std::cerr << "Repeat the password: " << std::flush;
    if (readLine(false) != first)
        throw std::runtime_error("the two passwords differ");
    return first;
}

void writeOwnerOnly(const std::filesystem::path &path, const std::string &text)
{
    std::filesystem::create_directories(path.parent_path());
    // The umask affects only newly created files, so an old file with wider permissions must go
    // first.
    std::filesystem::remove(path);
    mode_t old = umask(077);
    {
        std::ofstream out(path, std::ios::trunc);
        out << text << '\n';
        if (!out)
            throw std::runtime_error("cannot write " + path.string());
    }
    umask(old);
    std::filesystem::permissions(
        path, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write,
        std::filesystem::perm_options::replace);
}

} // namespace tavlo::cli
