#pragma once

#include <QLoggingCategory>

// What the browser layer refused and why. Silent by default; QT_LOGGING_RULES="quornel.browser.debug=true"
// (or "quornel.*.debug=true" for every layer) prints it.
Q_DECLARE_LOGGING_CATEGORY(lcBrowser)
// The page's console (console.log and the page's script errors), for whoever debugs the web application:
// "quornel.browser.console.debug=true".
Q_DECLARE_LOGGING_CATEGORY(lcPageConsole)
// The engine's own log (its notes on what it could not reach, such as a session bus that is not there):
// "quornel.browser.engine.debug=true" lets it through to the terminal again. Read before the engine starts.
Q_DECLARE_LOGGING_CATEGORY(lcEngine)
