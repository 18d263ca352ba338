/*
 * Defines the browser layer's log category, enabled from warnings upward.
 */
#include "BrowserLog.h"

Q_LOGGING_CATEGORY(lcBrowser, "quornel.browser", QtWarningMsg)
