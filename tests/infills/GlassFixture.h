#pragma once

#include "infills/Glass.h"
#include "members/HMullion.h"
#include "members/VMullion.h"
#include "scene/Window.h"

#include <QStringList>

// The glass tests' elevation on tests/fixtures/glass.sql: series G100 of SUP, job 7, window W1;
// jambs "JambL" (x 0..50) and "JambR" (x 650..700) from y 0 to 1100, "Head" (y 0..50) and
// "Sill" (y 1050..1100) between them, and the pane "P" of detail GL1 in the opening, 600 x 1000
// at (50, 50).
struct GlassFixture
{
    explicit GlassFixture(bool metric = true, int frames = 1, bool withPane = true);

    // The pane a drop of `detail` at the opening's centre makes (null when it is refused).
    Glass *dropPane(const QString &detail = QStringLiteral("GL1"));

    Window window;
    VMullion *jambL = nullptr;
    VMullion *jambR = nullptr;
    HMullion *head = nullptr;
    HMullion *sill = nullptr;
    Glass *pane = nullptr;
};

// Every row of `parts`, all columns, as "section|partnum|jobID|windowID|length|count|width|
// supplier|category|description|extension" with numbers in their shortest form and NULL as
// "NULL"; sorted, to compare as a multiset.
QStringList allPartRows();
// The rows of `parts`, all columns as above, in rowid order.
QStringList partRowsByRowid();
void clearParts();
// Runs the deletions that deleteLater() scheduled.
void settle();
