/*
 * Defines the browser layer's log categories.
 */
#include "BrowserLog.h"

// From QtWarningMsg up, messages print without any rule; debug and info don't.
Q_LOGGING_CATEGORY(lcBrowser, "quornel.browser", QtWarningMsg)
Q_LOGGING_CATEGORY(lcPageConsole, "quornel.browser.console", QtWarningMsg)
Q_LOGGING_CATEGORY(lcEngine, "quornel.browser.engine", QtWarningMsg)
