#pragma once

#include <QList>
#include <QPointer>

class CalcParts;
class InventoryAdmin;
class Window;

// The windows of their own that the main window opens: the "Optimization / Reports" wizard
// and the stock inventory editor, one of each at a time. They go with the main window.
class ToolWindows
{
public:
    ToolWindows() = default;
    ~ToolWindows();
    ToolWindows(const ToolWindows &) = delete;
    ToolWindows &operator=(const ToolWindows &) = delete;

    CalcParts *partsWizard() const;
    InventoryAdmin *inventoryWindow() const;
    // A new wizard over the windows, replacing the last; a running one is raised instead.
    void partsReport(const QList<Window *> &windows);
    // A new editor, replacing the one opened before.
    void showInventoryAdmin();
    void closeInventory();

private:
    QPointer<CalcParts> m_partsWizard;
    QPointer<InventoryAdmin> m_inventoryWindow;
};
