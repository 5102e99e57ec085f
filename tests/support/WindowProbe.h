#pragma once

#include <QString>
#include <QStringList>

#include <memory>

class ElevationView;
class Window;

namespace FramorTest {

// What a check of a window against itself read back found wrong, and where.
struct Fault
{
    enum Kind { None, ReadBackText, ReadBackParts, Figure, StepCount, UndoText, StartParts };

    Kind kind = None;
    // What differs: a short diff of the texts or rows, or the figure against its items.
    QString detail;

    explicit operator bool() const { return kind != None; }
    static QString kindName(Kind kind);
};

// The window's parts rows: its part calculation (as the estimating wizard runs it) into an
// empty `parts` table, every row's columns, sorted (the scene's order of the items is no part
// of a row), then the boxes it showed.
QStringList partRows(Window *window);

// The window written by the job writer and read back by the job reader, in a view of its own
// (null when the reader refuses it).
std::unique_ptr<ElevationView> readAsJob(Window *window);
// The window's text read back as a window-wide Undo reads it into a window.
std::unique_ptr<ElevationView> readAsUndo(const QString &text);

// Every measurement's figure against the distance between its items; `where` names the window.
Fault checkFigures(Window *window, const QString &where);
// The window read back both ways: the same parts rows as the reopened job (when `parts`), the
// same text, the same figures.
Fault checkReadBack(Window *window, bool parts);

// The window's own figures, then the window read back (parts included): the first fault.
Fault checkWindow(Window *window);
// "MOMENT, KIND: DETAIL", for a test's failure message.
QString described(const Fault &fault, const QString &moment);

// The lines that differ between two texts, for a fault's detail.
QString textDiff(const QString &before, const QString &after);

} // namespace FramorTest
