#pragma once

#include <QLoggingCategory>

// What the app layer refused and why. Silent by default; QT_LOGGING_RULES="quornel.app.debug=true"
// (or "quornel.*.debug=true" for every layer) prints it.
Q_DECLARE_LOGGING_CATEGORY(lcApp)
