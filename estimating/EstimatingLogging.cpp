/*
 * Defines the estimating log category with debug messages disabled by default.
 */
#include "estimating/EstimatingLogging.h"

Q_LOGGING_CATEGORY(lcEstimating, "framor.estimating", QtInfoMsg)
