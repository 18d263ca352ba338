#pragma once

#include <QLoggingCategory>

// What the platform layer refused and why. Silent by default; QT_LOGGING_RULES="quornel.platform.debug=true"
// (or "quornel.*.debug=true" for every layer) prints it.
Q_DECLARE_LOGGING_CATEGORY(lcPlatform)
