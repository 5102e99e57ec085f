/*
 * Puts six dialog buttons into one exclusive group with ids 1 to 6, so that a hinge index selects
 * a button and the checked button's id gives the index back.
 */
#include "infills/HingeGui.h"

#include "ui_HingeGui.h"

#include <QButtonGroup>

HingeGui::HingeGui(QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::HingeGuiClass)
    , m_group(new QButtonGroup(this))
{
    ui->setupUi(this);
    m_group->setExclusive(true);
    m_group->addButton(ui->left, 1);
    m_group->addButton(ui->right, 2);
    m_group->addButton(ui->top, 3);
    m_group->addButton(ui->bottom, 4);
    m_group->addButton(ui->leftSlider, 5);
    m_group->addButton(ui->rightSlider, 6);
    QObject::connect(m_group, &QButtonGroup::idClicked, this, &HingeGui::setHinge);
}

HingeGui::~HingeGui()
{
    delete ui;
}

void HingeGui::checkHinge(int index)
{
    if (QAbstractButton *button = m_group->button(index)) {
        button->setChecked(true);
        // idClicked follows a click but not setChecked(), so setHinge() does not run here.
        m_hinge = index;
    }
}

int HingeGui::hinge() const
{
    const int id = m_group->checkedId();
    return id > 0 ? id : 0;
}

void HingeGui::setHinge(int id)
{
    m_hinge = id;
}
