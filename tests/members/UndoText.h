#pragma once

#include <QString>

#include <memory>

class ElevationView;

// Window texts as the undo tests compare them.

// The text without the lanes the measurements stand in: which lane a measurement takes follows
// the order in which the measurements came, not what they measure.
QString withoutLanes(const QString &xml);

// The text without the lanes and without the item of that name.
QString withoutItem(const QString &xml, const QString &name);

// The ITEM element of the item of that name (lanes left out); empty when there is none.
QString itemText(const QString &xml, const QString &name);

// The window as the text holds it, in a view of its own (job 7, window W1).
std::unique_ptr<ElevationView> rebuilt(const QString &xml);
