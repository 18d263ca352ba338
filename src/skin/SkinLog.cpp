/*
 * Defines the skin's log category, with debug and info messages off.
 */
#include "SkinLog.h"

Q_LOGGING_CATEGORY(lcSkin, "quornel.skin", QtWarningMsg)
