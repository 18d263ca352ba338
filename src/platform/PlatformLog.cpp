/*
 * Defines the platform layer's logging category, with warnings and above enabled by default.
 */
#include "PlatformLog.h"

Q_LOGGING_CATEGORY(lcPlatform, "quornel.platform", QtWarningMsg)
