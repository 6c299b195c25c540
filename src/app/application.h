#pragma once

#include "appconfig.h"
#include "net/httpclient.h"

#include <QUrl>

class QQmlApplicationEngine;

/**
 * The composition root: registers the process-wide objects in the locator
 * (settings, navigator and GlobalServices, the HTTP client, the stores, the
 * platform services) and loads the window.
 */
namespace Application {

/**
 * The look every window shares, once the GUI application exists: the Basic
 * style, English (United States) as the locale whatever the system's language,
 * and the bundled Open Sans with fallbacks that carry "₹" and the Indian
 * scripts, so no text shows as empty boxes.
 */
void setUpLook();

/** Registers every process-wide object, built lazily on first use. */
void registerServices(const AppConfig &config);

/**
 * The backend client with its whole chain installed (cookie jar, cookie
 * interceptor, error interceptor showing messages as red snackbars), so that
 * every request of any screen carries the login cookie.
 */
[[nodiscard]] std::shared_ptr<HttpClient> makeHttpClient(HttpClient::Options options);

/** The window's QML. */
[[nodiscard]] QUrl mainQml();

/** Loads the window into `engine` and opens the initial route "/". False when the QML failed. */
bool start(QQmlApplicationEngine &engine);

/** Releases the process-wide objects before the application object goes away. */
void shutdown();

} // namespace Application
