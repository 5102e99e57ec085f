/*
 * Defines two logging categories that pass info messages and above.
 */
#include "scene/Logging.h"

Q_LOGGING_CATEGORY(lcScene, "framor.scene", QtInfoMsg)
Q_LOGGING_CATEGORY(lcParts, "framor.parts", QtInfoMsg)
