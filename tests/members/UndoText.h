#pragma once

#include <QString>

#include <memory>

class ElevationView;

// Window texts as the undo tests read them. An Undo gives back the whole text of before its
// step, lanes included: those compare whole.

// The text without the lanes the measurements stand in: a step that changed only those has
// not made the change it was asked for.
QString withoutLanes(const QString &xml);

// The window as the text holds it, in a view of its own (job 7, window W1).
std::unique_ptr<ElevationView> rebuilt(const QString &xml);
