/*
 * Defines the logging category; debug messages stay off by default.
 */
#include "app/ShellLogging.h"

Q_LOGGING_CATEGORY(lcShell, "framor.shell", QtInfoMsg)
