/*
 * Remembers whether the focus was last in the tool box, and on a page change uses that to move the
 * focus to the new page's list.
 */
#include "app/PaletteFocus.h"

#include <QApplication>
#include <QListWidget>
#include <QToolBox>

PaletteFocus::PaletteFocus(QToolBox *toolBox)
    : QObject(toolBox)
    , m_toolBox(toolBox)
{
    connect(qApp, &QApplication::focusChanged, this, &PaletteFocus::focusChanged);
    connect(toolBox, &QToolBox::currentChanged, this, &PaletteFocus::pageChanged);
}

void PaletteFocus::focusChanged(QWidget *old, QWidget *now)
{
    // Pushed out of a page that the tool box hid: the user did not leave the palettes.
    const bool pushedOut = old && m_toolBox->isAncestorOf(old) && !old->isVisible();
    // When the focus was pushed out, the earlier answer must survive for pageChanged to read.
    if (!pushedOut)
        m_inToolBox = now && m_toolBox->isAncestorOf(now);
}

void PaletteFocus::pageChanged(int index)
{
    if (!m_inToolBox)
        return;
    // The page is null when the index is -1, as in an empty tool box.
    QWidget *page = m_toolBox->widget(index);
    auto *palette = page ? page->findChild<QListWidget *>() : nullptr;
    if (palette)
        palette->setFocus(Qt::OtherFocusReason);
    else
        m_toolBox->setFocus(Qt::OtherFocusReason);
}
