#include "app/ToolWindows.h"

#include "estimating/CalcParts.h"
#include "estimating/InventoryAdmin.h"

ToolWindows::~ToolWindows()
{
    delete m_partsWizard;
    delete m_inventoryWindow;
}

CalcParts *ToolWindows::partsWizard() const
{
    return m_partsWizard;
}

InventoryAdmin *ToolWindows::inventoryWindow() const
{
    return m_inventoryWindow;
}

void ToolWindows::partsReport(const QList<Window *> &windows)
{
    // A running wizard processes events inside its own slots; deleting it there would pull
    // the wizard out from under them.
    if (m_partsWizard && m_partsWizard->isRunning()) {
        m_partsWizard->raise();
        m_partsWizard->activateWindow();
        return;
    }
    delete m_partsWizard;
    m_partsWizard = new CalcParts;
    m_partsWizard->setWindows(windows);
    m_partsWizard->show();
}

void ToolWindows::showInventoryAdmin()
{
    delete m_inventoryWindow;
    m_inventoryWindow = new InventoryAdmin;
    // A window of its own that goes with the main window, not one that keeps the program up.
    m_inventoryWindow->setAttribute(Qt::WA_QuitOnClose, false);
    m_inventoryWindow->show();
}

void ToolWindows::closeInventory()
{
    if (m_inventoryWindow)
        m_inventoryWindow->close();
}
