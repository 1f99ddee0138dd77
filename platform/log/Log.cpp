/*
 * Defines the log categories that the header declares, each once for the linker.
 */
#include "platform/log/Log.h"

Q_LOGGING_CATEGORY(logClaude, "app.quorvel.desktop.Claude")
Q_LOGGING_CATEGORY(logServer, "app.quorvel.desktop.Server")
Q_LOGGING_CATEGORY(logStore, "app.quorvel.desktop.Store")
Q_LOGGING_CATEGORY(logApp, "app.quorvel.desktop.App")
