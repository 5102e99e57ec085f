/*
 * Defines the logging categories; their default threshold lets info messages through but not debug
 * ones.
 */
#include "core/Logging.h"

Q_LOGGING_CATEGORY(lcScene, "framor.scene", QtInfoMsg)
Q_LOGGING_CATEGORY(lcParts, "framor.parts", QtInfoMsg)
Q_LOGGING_CATEGORY(lcShell, "framor.shell", QtInfoMsg)
Q_LOGGING_CATEGORY(lcEstimating, "framor.estimating", QtInfoMsg)
