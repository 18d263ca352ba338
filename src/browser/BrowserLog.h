#pragma once

#include <QLoggingCategory>

// What the browser layer refused and why. Silent by default; QT_LOGGING_RULES="quornel.browser.debug=true"
// (or "quornel.*.debug=true" for every layer) prints it.
Q_DECLARE_LOGGING_CATEGORY(lcBrowser)
