#pragma once

#include <QString>

// The window's text without the lanes the measurements stand in (an MItem's Y, a VMItem's
// X), for the few comparisons where lanes laid out again may differ: a step that changed only
// those has not made the change it was asked for.
QString withoutLanes(const QString &xml);
