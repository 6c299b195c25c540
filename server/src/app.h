#pragma once

#include "limiter.h"
#include "settings.h"
#include "store.h"

#include <httplib.h>

#include <memory>
#include <string>

namespace tavlo {

/** Opens the database named by the settings (PostgreSQL URL or SQLite file in the data directory).
 */
[[nodiscard]] std::unique_ptr<Store> openStore(const Settings &settings);

/**
 * The HTTP server: every route under /api/v1. bind() then run() (blocking);
 * stop() from any thread ends run().
 */
class ApiServer
{
public:
    ApiServer(Settings settings, Store &store);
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

private:
    struct Routes;
    Settings m_settings;
    Store &m_store;
    AttemptLimiter m_loginLimiter;
    AttemptLimiter m_pinLimiter;
    std::unique_ptr<httplib::Server> m_http;
    std::unique_ptr<Routes> m_routes;
    int m_listenSocket = -1;
};

} // namespace tavlo
