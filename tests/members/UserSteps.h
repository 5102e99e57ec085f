#pragma once

#include <QString>

#include <initializer_list>

class FrameItem;
class QAction;
class QDialog;

// What the arranging tests do as the user does it.

// Selects the items in order: the first one, selected alone, becomes the red item.
void selectInOrder(std::initializer_list<FrameItem *> items);

// The entry of the item's context menu with that text, in the named submenu when one is
// given; null when there is none.
QAction *menuEntry(FrameItem *item, const QString &text, const QString &submenu = QString());

// The measurement dialog answered: horizontal, centre to centre.
int answerHorizontalCentres(QDialog *dialog);

// The distance dialog answered: the frame size, 1200.
int answerFrameSize1200(QDialog *dialog);
