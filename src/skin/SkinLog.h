#pragma once

#include <QLoggingCategory>

// What the skin layer refused and why. Silent by default; QT_LOGGING_RULES="quornel.skin.debug=true"
// (or "quornel.*.debug=true" for every layer) prints it.
Q_DECLARE_LOGGING_CATEGORY(lcSkin)
