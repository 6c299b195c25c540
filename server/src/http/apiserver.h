#pragma once

#include "core/settings.h"

#include <memory>

namespace httplib {
class Server;
}

namespace tavlo {

class AccountService;
class ConnectionGuard;
class Database;
class Router;
class SecretHasher;

/**
 * The HTTP server with every route under /api/v1. bind() then run()
 * (blocking); stop() from any thread ends run().
 */
class ApiServer
{
public:
    /** Throws std::invalid_argument for unusable settings. */
    ApiServer(Settings settings, Database &db);
    ~ApiServer();
    ApiServer(const ApiServer &) = delete;
    ApiServer &operator=(const ApiServer &) = delete;

    /** Binds the listen address; returns the port (useful with port 0). Throws on failure. */
    int bind();
    /** Serves until stop(). */
    void run();
    void stop();
    [[nodiscard]] bool isRunning() const;
    [[nodiscard]] const Settings &settings() const { return m_settings; }
    [[nodiscard]] SecretHasher &hasher() { return *m_hasher; }

private:
    Settings m_settings;
    std::unique_ptr<ConnectionGuard> m_guard; // outlives the server's workers
    std::unique_ptr<SecretHasher> m_hasher;
    std::unique_ptr<AccountService> m_accounts;
    std::unique_ptr<httplib::Server> m_http;
    std::unique_ptr<Router> m_router;
    int m_listenSocket = -1;
};

} // namespace tavlo
