#pragma once

#include <QLoggingCategory>

// Diagnostics of the main window, palettes and start-up; off unless QT_LOGGING_RULES turns
// them on (e.g. "framor.*.debug=true"). The session code is never written to them.
Q_DECLARE_LOGGING_CATEGORY(lcShell)
