#pragma once

#include <QFont>
#include <QStringList>

// The caption font of a pane, a vent or a door: Helvetica at the window's text size in whole
// points, lowered two points at a time while the widest line is wider than `width` and the
// size stays at least 10, then two points lower still (so a caption that fits at once is drawn
// two points smaller).
namespace CaptionFit {

QFont font(qreal fontSize, qreal width, const QStringList &lines);

} // namespace CaptionFit
