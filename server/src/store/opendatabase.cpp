#include "store/opendatabase.h"

#include "store/migrations.h"

#include <algorithm>
#include <filesystem>

#include <fcntl.h>
#include <unistd.h>

namespace tavlo {

std::unique_ptr<Database> openDatabase(const Settings &settings)
{
    const auto connections = static_cast<std::size_t>(settings.threads) + 2;
    std::unique_ptr<Database> db;
    if (!settings.databaseUrl.empty() && settings.databaseUrl.rfind("sqlite:", 0) != 0) {
        db = openPostgres(settings.databaseUrl,
                          static_cast<std::size_t>(settings.postgresConnections()));
    } else {
        std::string path;
        if (settings.databaseUrl.rfind("sqlite://", 0) == 0)
            path = settings.databaseUrl.substr(9);
        else if (settings.databaseUrl.rfind("sqlite:", 0) == 0)
            path = settings.databaseUrl.substr(7);
        if (path.empty()) {
            // A new data directory is for the owner only; an existing one is left as it is.
            if (std::filesystem::create_directories(settings.dataDir))
                std::filesystem::permissions(settings.dataDir, std::filesystem::perms::owner_all,
                                             std::filesystem::perm_options::replace);
            path = settings.dataDir + "/tavlopos.sqlite3";
        }
        // The file holds password hashes: create it readable by the owner only
        // (SQLite gives its -wal and -shm files the same mode).
        if (!std::filesystem::exists(path)) {
            int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
            if (fd >= 0)
                ::close(fd);
        }
        db = openSqlite(path, connections,
                        static_cast<std::size_t>(std::max(0, settings.answerCacheEntries)));
    }
    migrate(*db);
    return db;
}

} // namespace tavlo
