#pragma once

#include "appconfig.h"

#include <QUrl>

class QQmlApplicationEngine;

/**
 * The composition root: registers the process-wide objects in the locator
 * (settings, navigator and GlobalServices, the HTTP client, the stores, the
 * platform services) and loads the window.
 */
namespace Application {

/** Registers every process-wide object, built lazily on first use. */
void registerServices(const AppConfig &config);

/** The window's QML. */
[[nodiscard]] QUrl mainQml();

/** Loads the window into `engine` and opens the initial route "/". False when the QML failed. */
bool start(QQmlApplicationEngine &engine);

/** Releases the process-wide objects before the application object goes away. */
void shutdown();

} // namespace Application
