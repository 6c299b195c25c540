/*
 * Defines the categories the header declares; logging rules match the quoted names, so renaming
 * one disables rules written for it.
 */
#include "logging.h"

Q_LOGGING_CATEGORY(lcApp, "tavlopos.app")
Q_LOGGING_CATEGORY(lcNet, "tavlopos.net")
Q_LOGGING_CATEGORY(lcModels, "tavlopos.models")
Q_LOGGING_CATEGORY(lcServices, "tavlopos.services")
Q_LOGGING_CATEGORY(lcState, "tavlopos.state")
Q_LOGGING_CATEGORY(lcPages, "tavlopos.pages")
Q_LOGGING_CATEGORY(lcDocuments, "tavlopos.documents")
Q_LOGGING_CATEGORY(lcPlatform, "tavlopos.platform")
