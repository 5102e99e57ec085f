#include "tests/members/UserSteps.h"

#include "scene/FrameItem.h"
#include "scene/MeasureWidget.h"

#include <QAction>
#include <QComboBox>
#include <QDialog>
#include <QMenu>
#include <QRadioButton>

void selectInOrder(std::initializer_list<FrameItem *> items)
{
    for (FrameItem *item : items)
        item->setSelected(true);
}

QAction *menuEntry(FrameItem *item, const QString &text, const QString &submenu)
{
    QList<QAction *> actions = item->buildContextMenu()->actions();
    if (!submenu.isEmpty()) {
        for (QAction *action : std::as_const(actions)) {
            if (action->menu() && action->text() == submenu)
                actions = action->menu()->actions();
        }
    }
    for (QAction *action : std::as_const(actions)) {
        if (action->text() == text)
            return action;
    }
    return nullptr;
}

int answerHorizontalCentres(QDialog *dialog)
{
    // the type button clicked, both sides set
    dialog->findChild<QRadioButton *>("hozibtn")->click();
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
