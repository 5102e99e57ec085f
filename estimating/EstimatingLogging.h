#pragma once

#include <QLoggingCategory>

// Diagnostics of the optimiser and the reports; off unless QT_LOGGING_RULES turns them on
// (e.g. "framor.*.debug=true").
Q_DECLARE_LOGGING_CATEGORY(lcEstimating)
