/*
 * Drives the scene, its context menus and its dialogs from code, the way a user's hand would.
 * Mouse and menu helpers send Qt scene events to the scene, so its own hit testing decides which
 * item reacts; pointOn() finds a place where that is the wanted one. A context menu is answered
 * from a timer that fires inside the menu's loop. The answer functions set a dialog's widgets by
 * object name and return the code the dialog is to end with.
 */
#include "tests/members/UserSteps.h"

#include "infills/NewLabel.h"
#include "scene/FrameItem.h"
#include "scene/MeasureWidget.h"
#include "scene/Window.h"
#include "tests/support/SceneMouse.h"

#include <QAction>
#include <QApplication>
#include <QColorDialog>
#include <QComboBox>
#include <QDialog>
#include <QFontDialog>
#include <QGraphicsScene>
#include <QGraphicsSceneContextMenuEvent>
#include <QGraphicsSceneMouseEvent>
#include <QLineEdit>
#include <QMenu>
#include <QRadioButton>
#include <QTimer>

void selectInOrder(std::initializer_list<FrameItem *> items)
{
    // setSelected() adds to the selection, so items selected before the call stay selected.
    for (FrameItem *item : items)
        item->setSelected(true);
}

QAction *menuEntry(FrameItem *item, const QString &text, const QString &submenu)
{
    return entryIn(item->buildContextMenu(), text, submenu);
}

int answerHorizontalCentres(QDialog *dialog)
{
    // the type button clicked, both sides set
    dialog->findChild<QRadioButton *>("hozibtn")->click();
    dialog->findChild<QComboBox *>("selecteditem_location")->setCurrentText("Center");
    dialog->findChild<QComboBox *>("seconditem_location")->setCurrentText("Center");
    return QDialog::Accepted;
}

int answerVerticalCentres(QDialog *dialog)
{
    dialog->findChild<QRadioButton *>("vertbtn")->click();
    dialog->findChild<QComboBox *>("selecteditem_location")->setCurrentText("Center");
    dialog->findChild<QComboBox *>("seconditem_location")->setCurrentText("Center");
    return QDialog::Accepted;
}

int answerFrameSize1200(QDialog *dialog)
{
    dialog->findChild<QRadioButton *>("frame_btn")->setChecked(true);
    dialog->findChild<MeasureWidget *>("measurewidget")->setValue(1200);
    return QDialog::Accepted;
}

void dragBy(FrameItem *item, QPointF offset)
{
    // The press lands on the middle of the item's box; where another item lies on top there, that
    // one takes it.
    dragFrom(item->scene(), item->sceneBoundingRect().center(), offset);
}

void dragFrom(QGraphicsScene *scene, QPointF at, QPointF offset)
{
    FramorTest::sendMouse(scene, QEvent::GraphicsSceneMousePress, at);
    // The move as the view sends it: from where the button went down, so that every selected
    // item moves with the one pressed.
    QGraphicsSceneMouseEvent move(QEvent::GraphicsSceneMouseMove);
    move.setScenePos(at + offset);
    // Scene coordinates double as screen coordinates, rounded to whole pixels, so no view is
    // needed to map them.
    move.setScreenPos((at + offset).toPoint());
    move.setLastScenePos(at);
    move.setLastScreenPos(at.toPoint());
    move.setButtons(Qt::LeftButton);
    move.setButtonDownScenePos(Qt::LeftButton, at);
    move.setButtonDownScreenPos(Qt::LeftButton, at.toPoint());
    QCoreApplication::sendEvent(scene, &move);
    FramorTest::sendMouse(scene, QEvent::GraphicsSceneMouseRelease, at + offset);
}

bool pointOn(FrameItem *item, QPointF *point)
{
    const QRectF box = item->sceneBoundingRect();
    QList<QPointF> candidates{box.center()};
    // Five inner points each way, 25 in all and none on the edge: a box from x 0 to 600 is tried
    // at 100, 200, 300, 400 and 500. The centre stands first in the list, so it wins whenever it
    // reaches the item.
    constexpr int steps = 6;
    for (int i = 1; i < steps; ++i) {
        for (int j = 1; j < steps; ++j)
            candidates << QPointF(box.left() + box.width() * i / steps,
                                  box.top() + box.height() * j / steps);
    }
    for (const QPointF &p : std::as_const(candidates)) {
        if (item->scene()->itemAt(p, QTransform()) == item) {
            *point = p;
            return true;
        }
    }
    return false;
}

QPointF emptyCanvasPoint(Window *window)
{
    const QRectF all = window->itemsBoundingRect();
    // Up and left of the box around all items: a box starting at (0, 0) gives (-500, -500). The
    // loop steps further out while something is still hit.
    QPointF p = all.topLeft() - QPointF(500, 500);
    while (window->itemAt(p, QTransform()))
        p -= QPointF(500, 500);
    return p;
}

void pressKey(FrameItem *item, int key)
{
    FramorTest::pressKey(item, key);
}

bool chooseAt(Window *window, QPointF scenePos, const QString &text)
{
    // Without a submenu name entryIn() looks at the top level alone, so entries inside submenus
    // are not found this way.
    return chooseAt(window, scenePos, [&text](QMenu *menu) { return entryIn(menu, text); });
}

bool chooseAt(Window *window, QPointF scenePos, const std::function<QAction *(QMenu *)> &choose)
{
    bool chosen = false;
    // The menu runs its own loop: the entry is chosen from within it.
    QTimer::singleShot(0, [&] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        if (!menu)
            return;
        QAction *entry = choose(menu);
        // The entry is picked while the menu is open but triggered after it closes, so that a
        // dialog it opens does not stand under an open popup.
        menu->close();
        if (entry) {
            chosen = true;
            entry->trigger();
        }
    });
    QGraphicsSceneContextMenuEvent event(QEvent::GraphicsSceneContextMenu);
    event.setScenePos(scenePos);
    event.setScreenPos(scenePos.toPoint());
    QCoreApplication::sendEvent(window, &event);
    return chosen;
}

QAction *entryIn(QMenu *menu, const QString &text, const QString &submenu)
{
    QList<QAction *> actions = menu->actions();
    if (!submenu.isEmpty()) {
        // Stays empty when no submenu has that name, so the result is null rather than an entry of
        // the outer menu.
        QList<QAction *> inner;
        for (QAction *action : std::as_const(actions)) {
            if (action->menu() && action->text() == submenu)
                inner = action->menu()->actions();
        }
        actions = inner;
    }
    // The loop runs to the end, so of several entries with the same text the last is returned.
    QAction *entry = nullptr;
    for (QAction *action : std::as_const(actions)) {
        if (action->text() == text)
            entry = action;
    }
    return entry;
}

FramorTest::DialogAnswer::Answer answerLength(double mm)
{
    return [mm](QDialog *dialog) {
        dialog->findChild<MeasureWidget *>("measurement")->setValue(mm);
        return int(QDialog::Accepted);
    };
}

FramorTest::DialogAnswer::Answer answerGap(int eighths)
{
    return [eighths](QDialog *dialog) {
        // The list holds the eighths in order from 0, so 3 picks 3/8 and 8 picks 1.
        dialog->findChild<QComboBox *>("gapItem")->setCurrentIndex(eighths);
        return int(QDialog::Accepted);
    };
}

int answerFont(QDialog *dialog)
{
    qobject_cast<QFontDialog *>(dialog)->setCurrentFont(QFont(QStringLiteral("DejaVu Serif"), 40));
    return QDialog::Accepted;
}

int answerColor(QDialog *dialog)
{
    qobject_cast<QColorDialog *>(dialog)->setCurrentColor(QColor("#1e90ff"));
    return QDialog::Accepted;
}

int answerLabelText(QDialog *dialog)
{
    static_cast<NewLabel *>(dialog)->newlabel()->setText("Test X1");
    return QDialog::Accepted;
}

int answerSingleDoor(QDialog *dialog)
{
    dialog->findChild<QRadioButton *>("singledoor")->click();
    return QDialog::Accepted;
}
