/*
 * Builds the main window's actions, menus and tool bars from one constant table and connects them
 * to what they run. The constructor makes the bars and menus first, then walks the table once, so
 * the order of the entries sets the order within each menu and bar. Actions with a run function
 * are connected to the main window there; connectTo reads the table again to link the others to a
 * window. The object name joins the two passes, as each action is looked up by it.
 */
#include "app/MainActions.h"

#include "app/Framor.h"
#include "scene/ElevationView.h"
#include "scene/Window.h"

#include <QAction>
#include <QIcon>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>
#include <QUndoStack>

namespace {

// The values index the menus array in the constructor, so a new menu needs a larger array there
// and a call that fills its slot.
enum class MenuOf { None, Jobs, Windows, Alignments, Reports, Styles };
// Indexes the bars array in the same way. The frame bar sits in the slot of None, but the table
// loop puts no action there.
enum class BarOf { None, Window, Align };

// One action of the main window. `run` acts on the main window; `onWindow` on the current
// window, linked while it is current.
struct ActionSpec
{
    // Becomes the object name and the lookup key, so it must be unique: a repeated name would
    // replace the earlier action in the hash.
    const char *name;
    const char *text;
    const char *icon;
    // Read only when standardKey is noKey; an empty text then gives no shortcut.
    const char *keys;
    QKeySequence::StandardKey standardKey;
    const char *toolTip;
    MenuOf menu;
    BarOf bar;
    // The table's lambdas capture nothing, which is what lets them convert to this plain function
    // pointer.
    void (*run)(Framor *);
    // Null together with run for undo, view all and metric: connectTo links these three by name,
    // because their receiver or signal differs.
    void (Window::*onWindow)();
    bool barFirst = false; // joins its tool bar before its menu
};

constexpr auto noKey = QKeySequence::UnknownKey;

// In the order they join their menus and tool bars.
const ActionSpec actionTable[] = {
    {"actionUndoLastAction", "Undo Last Action", "undo.png", "Ctrl+Z", noKey, "Undo Last Action",
     MenuOf::Alignments, BarOf::Align, nullptr, nullptr},
    {"actionLeftAlign", "&Left Align", "designer_left.png", "Ctrl+L", noKey, "Align Left",
     MenuOf::Alignments, BarOf::Align, nullptr, &Window::alignLefts},
    {"actionRightAlign", "&Right Align", "designer_right.png", "Ctrl+R", noKey, "Align Right",
     MenuOf::Alignments, BarOf::Align, nullptr, &Window::alignRights},
    {"actionTopAlign", "&Top Align", "designer_up.png", "Ctrl+T", noKey, "Align Top",
     MenuOf::Alignments, BarOf::Align, nullptr, &Window::alignTops},
    {"actionBottomAlign", "&Bottom Align", "designer_down.png", "Ctrl+B", noKey, "Align Bottom",
     MenuOf::Alignments, BarOf::Align, nullptr, &Window::alignBottoms},
    {"actionJoin2Items", "Join 2 Items", "", "Ctrl+J", noKey, "Join 2 Items", MenuOf::Alignments,
     BarOf::Align, nullptr, &Window::connect2Items},
    {"actionUnJoin2Items", "unJoin 2 Items", "", "Ctrl+U", noKey, "unJoin 2 Items",
     MenuOf::Alignments, BarOf::Align, nullptr, &Window::disconnect2Items},
    {"actionEqualizeSpace", "Equalize &Space", "equalspace.png", "Ctrl+Shift+S", noKey,
     "Equalize Spaces", MenuOf::Alignments, BarOf::Align, nullptr, &Window::equalizeSpace},
    {"actionNewWindow", "&New Window", "newwindow.png", "Ctrl+N", noKey, "New Window",
     MenuOf::Windows, BarOf::Window, [](Framor *f) { f->newwindow(); }, nullptr},
    {"actionViewJobDetails", "View Job Details", "", "", noKey, "View Job Details", MenuOf::Jobs,
     BarOf::None, [](Framor *f) { f->viewJob(); }, nullptr},
    {"actionCopyWindow", "&Copy Window", "editcopy.png", "Ctrl+C", noKey, "Copy Window",
     MenuOf::Windows, BarOf::Window, [](Framor *f) { f->copyWindow(); }, nullptr},
    // Import stays out of reach, as designed: created and connected only.
    {"actionLoadJob", "&Load Job", "newwindow.png", "", noKey, "Load Job", MenuOf::None,
     BarOf::None, [](Framor *f) { f->loadJob(); }, nullptr},
    {"actionViewAll", "View All", "", "", noKey, "", MenuOf::None, BarOf::Window, nullptr,
     nullptr},
    {"actionIncreaseFont", "Increase Font", "", "", QKeySequence::ZoomIn, "", MenuOf::Styles,
     BarOf::None, nullptr, &Window::increaseFontSize},
    {"actionDecreaseFont", "Decrease Font", "", "", QKeySequence::ZoomOut, "", MenuOf::Styles,
     BarOf::None, nullptr, &Window::decreaseFontSize},
    {"actionPrintWindow", "&Print Window", "print.png", "Ctrl+P", noKey, "Print Window",
     MenuOf::Windows, BarOf::Window, nullptr, &Window::printWindow},
    {"actionExportWindowToDxf", "&Export Window to DXF", "dxf.png", "Ctrl+E", noKey,
     "Export Window to DXF", MenuOf::Windows, BarOf::Window, nullptr, &Window::createDXF},
    {"actionDeleteWindow", "&Delete Window", "delete.png", "Ctrl+D", noKey, "Delete Window",
     MenuOf::Windows, BarOf::Window, [](Framor *f) { f->deleteWindow(); }, nullptr},
    {"actionMetric", "Metric", "", "", noKey, "Set Metric Measurements", MenuOf::Styles,
     BarOf::Window, nullptr, nullptr},
    {"actionBrushStyles", "Brush Styles", "", "", noKey, "Brush Styles", MenuOf::Styles,
     BarOf::None, [](Framor *f) { f->brushStyle(); }, nullptr},
    {"actionSaveJob", "&Save Job", "newwindow.png", "Ctrl+S", noKey, "Save Job", MenuOf::Jobs,
     BarOf::None, [](Framor *f) { f->saveJob(); }, nullptr},
    {"actionPartsReport", "Parts Report", "", "", noKey, "Parts Report", MenuOf::Reports,
     BarOf::None, [](Framor *f) { f->partsReport(); }, nullptr},
    {"actionExit", "Exit", "", "Ctrl+Q", noKey, "Exit Application", MenuOf::Jobs, BarOf::None,
     [](Framor *f) { f->close(); }, nullptr},
    {"actionStockInventory", "Stock Inventory", "", "", noKey, "Stock Inventory", MenuOf::Reports,
     BarOf::None, [](Framor *f) { f->showInventoryAdmin(); }, nullptr},
    {"actionEqualizeSizes", "Equalize Sizes", "equalsize.png", "", noKey, "Equalize Sizes",
     MenuOf::Alignments, BarOf::Align, nullptr, &Window::equalizeSize},
    {"actionClearAlarms", "Clear Alarms", "designer_timeedit.png", "", noKey,
     "Clear Active Alarms", MenuOf::Alignments, BarOf::Align, nullptr, &Window::clearAlarms, true},
};

// The parent owns the action. The icon "undo.png" becomes ":/Framor/Resources/undo.png"; an empty
// icon name must take the other constructor, or the path would be the bare folder.
QAction *makeAction(const ActionSpec &spec, QObject *parent)
{
    const QString text = QString::fromLatin1(spec.text);
    const QString icon = QString::fromLatin1(spec.icon);
    auto *action =
        icon.isEmpty()
            ? new QAction(text, parent)
            : new QAction(QIcon(QStringLiteral(":/Framor/Resources/") + icon), text, parent);
    action->setObjectName(QString::fromLatin1(spec.name));
    // ZoomIn and ZoomOut take the platform's own binding, while a text such as "Ctrl+L" is parsed
    // as it stands.
    action->setShortcut(spec.standardKey != noKey ? QKeySequence(spec.standardKey)
                                                  : QKeySequence(QString::fromLatin1(spec.keys)));
    action->setToolTip(QString::fromLatin1(spec.toolTip));
    return action;
}

} // namespace

MainActions::MainActions(Framor *framor)
{
    QToolBar *bars[3] = {};
    const auto bar = [&](BarOf of, const char *name) {
        auto *toolBar = new QToolBar(framor);
        toolBar->setObjectName(QString::fromLatin1(name));
        framor->addToolBar(toolBar);
        bars[int(of)] = toolBar;
    };
    // The order of these calls is the order in which the bars are added to the main window. All
    // must come before the table loop, which uses the stored pointers.
    bar(BarOf::Window, "windowToolBar");
    bar(BarOf::Align, "alignToolBar");
    bar(BarOf::None, "frameToolBar"); // filled by startup
    // Slot 0, for None, stays null, so the loop has to test for None before it indexes.
    QMenu *menus[6] = {};
    const auto menu = [&](MenuOf of, const char *name, const QString &title) {
        QMenu *m = framor->menuBar()->addMenu(title);
        m->setObjectName(QString::fromLatin1(name));
        menus[int(of)] = m;
    };
    menu(MenuOf::Jobs, "menuJobs", QStringLiteral("&Jobs"));
    menu(MenuOf::Windows, "menuWindows", QStringLiteral("&Windows"));
    menu(MenuOf::Alignments, "menuAlignments", QStringLiteral("&Alignments"));
    menu(MenuOf::Reports, "menuReports", QStringLiteral("Reports"));
    menu(MenuOf::Styles, "menuStyles", QStringLiteral("Styles"));

    for (const ActionSpec &spec : actionTable) {
        QAction *action = makeAction(spec, framor);
        m_actions.insert(action->objectName(), action);
        // barFirst makes exactly one of the two tool bar tests pass, so an action with a bar joins
        // it once, before or after its menu.
        if (spec.bar != BarOf::None && spec.barFirst)
            bars[int(spec.bar)]->addAction(action);
        if (spec.menu != MenuOf::None)
            menus[int(spec.menu)]->addAction(action);
        if (spec.bar != BarOf::None && !spec.barFirst)
            bars[int(spec.bar)]->addAction(action);
        // The lambda keeps copies of both pointers. The main window is also the context object, so
        // the connection ends when it is destroyed.
        if (const auto run = spec.run)
            QObject::connect(action, &QAction::triggered, framor, [framor, run] { run(framor); });
    }
    // Must follow the loop: until then the hash is empty and the lookup gives null.
    QAction *metric = action(QStringLiteral("actionMetric"));
    // Without this the action would have no check mark to change and would not emit toggled, the
    // signal connectTo uses.
    metric->setCheckable(true);
    // Never broken: the text follows the check mark whichever window is current.
    QObject::connect(metric, &QAction::triggered, framor, &Framor::setMetricBtn);
}

QAction *MainActions::action(const QString &name) const
{
    return m_actions.value(name);
}

// The window must not be null, since its undo stack is read here. Linking a second window while
// the first links stand would make one click act on both.
QList<QMetaObject::Connection> MainActions::connectTo(Window *window, ElevationView *view) const
{
    QList<QMetaObject::Connection> links;
    if (view)
        links << QObject::connect(action(QStringLiteral("actionViewAll")), &QAction::triggered,
                                  view, &ElevationView::resetSize);
    // The receiver is the window's undo stack and not the window, so the table's onWindow cannot
    // express this link.
    links << QObject::connect(action(QStringLiteral("actionUndoLastAction")), &QAction::triggered,
                              window->undoStack(), &QUndoStack::undo);
    // A setChecked call that changes the mark emits toggled but not triggered, so this link also
    // follows changes made from code. Connecting sends no current state: a newly linked window
    // hears nothing until the next change.
    links << QObject::connect(action(QStringLiteral("actionMetric")), &QAction::toggled, window,
                              &Window::setMetric);
    for (const ActionSpec &spec : actionTable) {
        if (spec.onWindow)
            links << QObject::connect(action(QString::fromLatin1(spec.name)), &QAction::triggered,
                                      window, spec.onWindow);
    }
    // With a view the list holds 16 links, three made by name and 13 from the table; without one,
    // 15.
    return links;
}
