/*
 * Defines the logging category; without overriding rules, debug and info messages stay off.
 */
#include "AppLog.h"

Q_LOGGING_CATEGORY(lcApp, "quornel.app", QtWarningMsg)
