#pragma once

#include "tests/support/DialogAnswer.h"

#include <QPointF>
#include <QString>

#include <functional>
#include <initializer_list>

class FrameItem;
class QAction;
class QDialog;
class QGraphicsScene;
class QMenu;
class Window;

// What the arranging tests do as the user does it.

// Selects the items in order: the first one, selected alone, becomes the red item.
void selectInOrder(std::initializer_list<FrameItem *> items);

// The entry of the item's context menu with that text, in the named submenu when one is
// given; null when there is none.
QAction *menuEntry(FrameItem *item, const QString &text, const QString &submenu = QString());

// The measurement dialog answered: horizontal, centre to centre; vertical, the same.
int answerHorizontalCentres(QDialog *dialog);
int answerVerticalCentres(QDialog *dialog);

// The distance dialog answered: the frame size, 1200.
int answerFrameSize1200(QDialog *dialog);

// A drag of the item by `offset`: the press on it, the move while the button is down, the
// release. The other selected items move with it when it is selected.
void dragBy(FrameItem *item, QPointF offset);
// The same drag from a scene point: whatever item the press there reaches moves.
void dragFrom(QGraphicsScene *scene, QPointF at, QPointF offset);

// A scene point at which a press or a right click reaches the item (the topmost there): its
// centre when it is, else a point of a grid over it; false when the item shows nowhere on top.
bool pointOn(FrameItem *item, QPointF *point);
// A point of the canvas with no item on it.
QPointF emptyCanvasPoint(Window *window);

// A key pressed while the item has the focus of its window, made active as its view is.
void pressKey(FrameItem *item, int key);

// The entry of the menu that a right click at the scene point opens, chosen there; false when
// the menu has none.
bool chooseAt(Window *window, QPointF scenePos, const QString &text);
// The same with the entry picked by `choose` from the menu as it shows (null: none).
bool chooseAt(Window *window, QPointF scenePos, const std::function<QAction *(QMenu *)> &choose);
// The entry of that text in the menu, or in its submenu of that name when one is given.
QAction *entryIn(QMenu *menu, const QString &text, const QString &submenu = QString());

// The size dialog answered with a length; the gap dialog with a number of eighths.
FramorTest::DialogAnswer::Answer answerLength(double mm);
FramorTest::DialogAnswer::Answer answerGap(int eighths);

// The font dialog answered with DejaVu Serif 40, the colour dialog with #1e90ff, the label text
// dialog with "Test X1", the door dialog with a single door.
int answerFont(QDialog *dialog);
int answerColor(QDialog *dialog);
int answerLabelText(QDialog *dialog);
int answerSingleDoor(QDialog *dialog);
