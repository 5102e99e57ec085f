#pragma once

#include <QLoggingCategory>

// Diagnostics of the item framework; off unless QT_LOGGING_RULES turns them on
// (e.g. "framor.*.debug=true").
Q_DECLARE_LOGGING_CATEGORY(lcScene)
Q_DECLARE_LOGGING_CATEGORY(lcParts)
