#pragma once

#include <QLoggingCategory>

// Diagnostics, off unless QT_LOGGING_RULES turns them on (e.g. "framor.*.debug=true"). The
// session code is never written to them.
Q_DECLARE_LOGGING_CATEGORY(lcScene)      // the item framework
Q_DECLARE_LOGGING_CATEGORY(lcParts)      // part calculations
Q_DECLARE_LOGGING_CATEGORY(lcShell)      // the main window, palettes, start-up, job service
Q_DECLARE_LOGGING_CATEGORY(lcEstimating) // the optimiser and the reports
