/*
 * Draws random user edits from the window as it stands and plays them back through the same events
 * and calls a user's action reaches. randomEdit fills a UserEdit with names, points and numbers
 * and holds no pointers, so runEdit can look the items up again in a window made anew. What is
 * still random during a run comes from the edit's own seed, not from the generator that drew it. A
 * menu's entry is the one choice left to runEdit, since the menu has to be open to be read.
 */
#include "tests/members/EditWalk.h"

#include "tests/members/ArrangeFixture.h"
#include "tests/members/RandomAnswers.h"
#include "tests/members/UserSteps.h"
#include "tests/support/DialogAnswer.h"
#include "tests/support/MessageRecorder.h"
#include "tests/support/SceneMouse.h"
#include "tests/support/SeededRandom.h"
#include "tests/support/ViewDrag.h"

#include "core/NumberFormat.h"
#include "scene/ElevationView.h"
#include "scene/ItemTypes.h"
#include "scene/Material.h"
#include "scene/Window.h"

#include <QAction>
#include <QCoreApplication>
#include <QMenu>
#include <QSqlQuery>

#include <memory>

using FramorTest::SeededRandom;

namespace {

// The palettes of the main window: the name a drag carries, the part type its entries are of.
const QList<std::pair<QString, QString>> palettes{
    {"VMullions", "VMullion"}, {"HMullions", "HMullion"}, {"Jamb", "Jamb"},
    {"Head", "Head"},          {"Sill", "Sill"},          {"Glass", "Glass"},
    {"Doors", "Door"},         {"Vents", "Vent"},         {"Extras", QString()}};
const QStringList extras{"Horizontal Grid Line", "Vertical Grid Line", "Label"};

// The tool bar buttons that act on the window, as the main window connects them.
const QList<std::pair<QString, void (Window::*)()>> toolBar{
    {"Left Align", &Window::alignLefts},
    {"Right Align", &Window::alignRights},
    {"Top Align", &Window::alignTops},
    {"Bottom Align", &Window::alignBottoms},
    {"Join 2 Items", &Window::connect2Items},
    {"unJoin 2 Items", &Window::disconnect2Items},
    {"Equalize Space", &Window::equalizeSpace},
    {"Equalize Sizes", &Window::equalizeSize},
    {"Increase Font", &Window::increaseFontSize},
    {"Decrease Font", &Window::decreaseFontSize}};

// UserEdit::number is an index into this list, so 2 means Up. The order is part of what a stored
// edit means.
const QList<std::pair<int, QString>> keys{
    {Qt::Key_Left, "Left"}, {Qt::Key_Right, "Right"}, {Qt::Key_Up, "Up"}, {Qt::Key_Down, "Down"}};

// The palette's entries as it lists them for the window's series.
QStringList paletteEntries(const Window *window, const QString &palette, const QString &partType)
{
    if (palette == QLatin1String("Extras"))
        return extras;
    QStringList entries;
    QSqlQuery q(materialDatabase());
    q.prepare(QStringLiteral("select distinct detail from assemblyconnections "
                             "where series = ? and partType = ? order by detail"));
    q.addBindValue(window->series());
    q.addBindValue(partType);
    // A query that fails gives the same empty list as a palette without entries, and randomEdit
    // then draws another edit.
    if (q.exec()) {
        while (q.next())
            entries << q.value(0).toString();
    }
    return entries;
}

// Sorted by name, so that an index drawn at random means the same item whatever order the scene
// lists them in.
QList<FrameItem *> liveItems(Window *window)
{
    QList<FrameItem *> items = itemsOf<FrameItem>(window);
    FrameItem::sortByName(&items);
    return items;
}

bool isMeasurement(const FrameItem *item)
{
    return item->type() == MItemType || item->type() == VMItemType;
}

// Jambs, heads and sills pass too: they share the item types of mullions, as roleOf shows.
bool isKeyed(const FrameItem *item)
{
    return item->type() == HMullionType || item->type() == VMullionType ||
           item->type() == HGridLineType || item->type() == VGridLineType;
}

// Members, panes and doors, the other items, measurements: what a weight of pickTarget is for.
int groupOf(const FrameItem *item)
{
    // The number returned is an index into the weights given to pickTarget, so those lists need
    // four entries. Grid lines, labels and lines fall to the default group.
    switch (item->type()) {
    case HMullionType:
    case VMullionType:
        return 0;
    case GlassType:
    case VentType:
    case DoorType:
        return 1;
    case MItemType:
    case VMItemType:
        return 3;
    default:
        return 2;
    }
}

// An item of a group drawn by the weights (only those an arrow key moves when `keyed`); null
// when the window has none.
FrameItem *pickTarget(SeededRandom &random, const QList<FrameItem *> &items,
                      const QList<int> &weights, bool keyed)
{
    QList<QList<FrameItem *>> groups(weights.size());
    for (FrameItem *item : items) {
        if (!keyed || isKeyed(item))
            groups[groupOf(item)].append(item);
    }
    // Only groups that hold something count towards the total, so a roll below it lands in one of
    // them. With weights 45, 25, 15, 15 and no pane the total is 75. A roll of 50 loses 45 to the
    // members, passes over the empty group, and the 5 left is below 15, so one of the other items
    // is picked. A weight of 0 shuts its group out even when it has items.
    int total = 0;
    for (int g = 0; g < weights.size(); ++g)
        total += groups.at(g).isEmpty() ? 0 : weights.at(g);
    int roll = random.below(total);
    for (int g = 0; g < weights.size() && total > 0; ++g) {
        if (groups.at(g).isEmpty())
            continue;
        if (roll < weights.at(g))
            return random.pick(groups.at(g));
        roll -= weights.at(g);
    }
    return nullptr;
}

// A point the view's pixels reach, near `p`: where a drop there lands.
QPointF onPixel(ElevationView *view, QPointF p)
{
    // The view works in whole pixels, so the way there and back moves the point to the one its
    // pixel stands for. An edit then records the place where its drop really lands.
    return view->mapToScene(view->mapFromScene(p));
}

QPointF randomPointIn(SeededRandom &random, const QRectF &area)
{
    return QPointF(area.left() + random.unit() * area.width(),
                   area.top() + random.unit() * area.height());
}

// Rounded to hundredths for reading only: 12.3456 shows as 12.35, while the edit keeps the full
// value.
QString shortest(QPointF p)
{
    return QStringLiteral("(%1, %2)")
        .arg(formatShortest(std::round(p.x() * 100) / 100),
             formatShortest(std::round(p.y() * 100) / 100));
}

// Up to `count` different names among the items `pick` lets through, in the order drawn.
template<typename Pick>
QStringList pickNames(SeededRandom &random, const QList<FrameItem *> &from, int count, Pick pick)
{
    QList<FrameItem *> left;
    for (FrameItem *item : from) {
        if (pick(item))
            left << item;
    }
    QStringList names;
    // takeAt removes what it returns, so no item is named twice. When the items run out first, the
    // list is just shorter.
    while (count-- > 0 && !left.isEmpty())
        names << left.takeAt(random.below(int(left.size())))->objectName();
    return names;
}

// The names' items, or false when one is gone.
bool itemsNamed(Window *window, const QStringList &names, QList<FrameItem *> *items)
{
    // An item waiting to be deleted may still be found by name, but counts as gone. On false the
    // list may already hold the items before it, so the caller must not use it. No names at all is
    // a success.
    for (const QString &name : names) {
        FrameItem *item = window->findItem(name);
        if (!item || item->isScheduledForDeletion())
            return false;
        items->append(item);
    }
    return true;
}

// The entry of the menu as the edit names it, or, on its first run, one of those it shows.
QAction *chooseEntry(QMenu *menu, UserEdit &edit)
{
    // A later run looks for the recorded text, not a position, so the same entry is found even if
    // the menu has others around it.
    if (!edit.entry.isEmpty())
        return entryIn(menu, edit.entry, edit.submenu);
    QList<std::pair<QAction *, QString>> shown;
    for (QAction *action : menu->actions()) {
        if (action->isSeparator() || !action->isEnabled())
            continue;
        // An action that opens a submenu is no choice in itself. Its own enabled entries stand in
        // for it, each with the submenu's text, one level deep.
        if (!action->menu()) {
            shown.append({action, QString()});
            continue;
        }
        for (QAction *inner : action->menu()->actions()) {
            if (!inner->isSeparator() && inner->isEnabled())
                shown.append({inner, action->text()});
        }
    }
    // Nothing to choose: the entry stays empty, so the next run of this edit chooses again.
    if (shown.isEmpty())
        return nullptr;
    // A generator of its own, made from the edit's seed and a constant. The choice here therefore
    // takes no numbers from the streams that name new items and answer dialogs.
    SeededRandom random(edit.seed ^ 0x6d656e75ULL);
    const auto &[action, submenu] = random.pick(shown);
    edit.entry = action->text();
    edit.submenu = submenu;
    return action;
}

} // namespace

// The item type alone does not tell a jamb from a mullion, or a head from a sill or transom; the
// component type settles it. The item must not be null.
QString roleOf(const FrameItem *item)
{
    const QString type = item->componentType();
    switch (item->type()) {
    case VMullionType:
        return type == QLatin1String("Jamb") ? QStringLiteral("jamb") : QStringLiteral("mullion");
    case HMullionType:
        return type == QLatin1String("Head")   ? QStringLiteral("head")
               : type == QLatin1String("Sill") ? QStringLiteral("sill")
                                               : QStringLiteral("transom");
    case HGridLineType:
    case VGridLineType:
        return QStringLiteral("grid line");
    case GlassType:
        return QStringLiteral("pane");
    case VentType:
        return QStringLiteral("vent");
    case DoorType:
        return QStringLiteral("door");
    case MItemType:
        return QStringLiteral("measurement");
    case VMItemType:
        return QStringLiteral("height");
    case LabelType:
        return QStringLiteral("label");
    case LineItemType:
        return QStringLiteral("line");
    default:
        return QStringLiteral("item");
    }
}

QString UserEdit::describe() const
{
    QStringList selected;
    // value() gives an empty role where the roles list is shorter than the selection, so an edit
    // filled in by hand can be described too.
    for (int i = 0; i < selection.size(); ++i)
        selected << selectionRoles.value(i) + QLatin1Char(' ') + selection.at(i);
    const QString who = targetRole + QLatin1Char(' ') + target;
    const QString chosen = submenu.isEmpty() ? entry : submenu + QStringLiteral(" > ") + entry;
    const QString among = QStringLiteral("(%1)").arg(selected.join(QStringLiteral(", ")));
    QString text;
    switch (kind) {
    case Drop:
        text = QStringLiteral("drop %1 %2 at %3").arg(palette, entry, shortest(at));
        break;
    case Drag:
        text = QStringLiteral("drag %1 by %2").arg(who, shortest(offset));
        // A drag's selection includes the dragged item itself, so only a second name means that
        // others go along. An item menu's selection leaves its target out, which is why one name
        // is enough there.
        if (selection.size() > 1)
            text += QStringLiteral(" with %1 selected").arg(among);
        break;
    case Key:
        text = QStringLiteral("Key %1 on %2").arg(keys.value(number % 4).second, who);
        break;
    case ItemMenu:
        text =
            QStringLiteral("%1: %2").arg(who, chosen.isEmpty() ? QStringLiteral("menu") : chosen);
        if (!selection.isEmpty())
            text += QStringLiteral(" with %1 selected").arg(among);
        break;
    case CanvasMenu:
        text = QStringLiteral("canvas %1: %2").arg(among, chosen.isEmpty() ? "menu" : chosen);
        break;
    case ToolBar:
        text = palette + QLatin1Char(' ') + among;
        break;
    case Click:
        text = QStringLiteral("click %1").arg(who);
        break;
    case FrameCount:
        text = QStringLiteral("frame count %1").arg(number);
        break;
    case Units:
        text = number ? QStringLiteral("units metric") : QStringLiteral("units inches");
        break;
    }
    // Known only after a run. An edit that has not run yet is described without this part.
    if (!answers.isEmpty())
        text += QStringLiteral(" {%1}").arg(answers.join(QStringLiteral("; ")));
    return QLatin1Char('[') + text + QLatin1Char(']');
}

// Draws the kind first, then what that kind needs. When the window has nothing for it, the
// half-filled edit is thrown away and the function calls itself. The generator has moved on by
// then, so the next try differs, and it ends because the kinds that need no palette entry or
// target always give an edit.
UserEdit randomEdit(ElevationView *view, SeededRandom &random)
{
    Window *w = view->window();
    const QList<FrameItem *> items = liveItems(w);
    QRectF frame = w->frameRect();
    // A window without a usable frame still needs an area to draw points from, so the bounds of
    // its items stand in.
    if (frame.width() <= 0 || frame.height() <= 0)
        frame = w->itemsBoundingRect();
    UserEdit edit;
    edit.seed = random.next();
    // The names come straight from the live items, so findItem is expected to find each of them.
    const auto roles = [&](const QStringList &names) {
        QStringList found;
        for (const QString &name : names)
            found << roleOf(w->findItem(name));
        return found;
    };
    // Sets the target and a point on it together. False means that no point on the item was found,
    // and the caller draws another edit.
    const auto aim = [&](FrameItem *item) {
        edit.target = item->objectName();
        edit.targetRole = roleOf(item);
        return pointOn(item, &edit.at);
    };

    // Weights of the kinds, in the order of the enum.
    static const int weights[] = {14, 14, 12, 24, 20, 8, 3, 2, 3};
    // The weights add up to 100, which keeps the loop inside the table. A roll of 30 loses 14 for
    // Drop and 14 for Drag, and the 2 left is below 12, so the kind is Key. Whoever changes one
    // weight must keep the sum, and a new kind needs its weight at its place in the enum.
    int roll = random.below(100);
    int kind = 0;
    while (roll >= weights[kind])
        roll -= weights[kind++];
    edit.kind = UserEdit::Kind(kind);
    switch (edit.kind) {
    case UserEdit::Drop: {
        const auto &[palette, partType] = random.pick(palettes);
        const QStringList entries = paletteEntries(w, palette, partType);
        if (entries.isEmpty())
            return randomEdit(view, random);
        edit.palette = palette;
        edit.entry = random.pick(entries);
        // A tenth of the frame is added on each side, so some drops land just outside it. A frame
        // from 0 to 1000 gives places from -100 to 1100.
        const QRectF area = frame.adjusted(-frame.width() / 10, -frame.height() / 10,
                                           frame.width() / 10, frame.height() / 10);
        edit.at = onPixel(view, randomPointIn(random, area));
        // Panes, vents and doors only where the view takes the drag: a few places tried.
        const QString carried = edit.palette + QLatin1Char(',') + edit.entry;
        if (palette == QLatin1String("Glass") || palette == QLatin1String("Vents") ||
            palette == QLatin1String("Doors")) {
            // The drag is sent without a drop here, only to ask whether the view takes it. If none
            // of the thirty places will do, the first point stays, and runEdit drops there only if
            // the view takes the drag by then.
            for (int i = 0; i < 30; ++i) {
                const QPointF p = onPixel(view, randomPointIn(random, frame));
                if (FramorTest::sendDrag(view, carried, view->mapFromScene(p), false)) {
                    edit.at = p;
                    break;
                }
            }
        }
        break;
    }
    case UserEdit::Drag:
    case UserEdit::Key:
    case UserEdit::ItemMenu:
    case UserEdit::Click: {
        // By kind first, so that the many measurements do not crowd out the rest.
        const QList<int> weights = edit.kind == UserEdit::Key     ? QList<int>{80, 0, 20, 0}
                                   : edit.kind == UserEdit::Click ? QList<int>{0, 0, 0, 100}
                                   : edit.kind == UserEdit::Drag  ? QList<int>{50, 20, 30, 0}
                                                                  : QList<int>{45, 25, 15, 15};
        // For a key, the last argument leaves only mullions and grid lines, so the weight of 20
        // for the other items goes to grid lines alone.
        FrameItem *target = pickTarget(random, items, weights, edit.kind == UserEdit::Key);
        if (!target || !aim(target))
            return randomEdit(view, random);
        if (edit.kind == UserEdit::Key)
            edit.number = random.below(4);
        if (edit.kind == UserEdit::Drag) {
            // More small steps than large ones: 60 in 100 are of 1 to 20, the rest of 20 to 250,
            // to either side with equal chance.
            const auto amount = [&random] {
                const int size =
                    random.chance(60) ? random.between(1, 20) : random.between(20, 250);
                return random.chance(50) ? size : -size;
            };
            // 0 moves along x only, 1 along y only, 2 along both. The size drawn starts at 1, so a
            // drag always has some length.
            const int axis = random.below(3);
            edit.offset = QPointF(axis == 1 ? 0 : amount(), axis == 0 ? 0 : amount());
            // Now and then with others selected: they move along.
            if (random.chance(25)) {
                edit.selection =
                    pickNames(random, items, random.between(1, 2), [&](const FrameItem *item) {
                        return !isMeasurement(item) && item->objectName() != edit.target;
                    });
                // The target goes in last, so one of the others, if there are any, is the first
                // selected. It has to be in the selection because, by Qt's default, pressing an
                // unselected item clears the selection.
                edit.selection << edit.target;
            }
        }
        // Here the target is kept out of the selection, so the menu opens on one item while a
        // different one is selected.
        if (edit.kind == UserEdit::ItemMenu && random.chance(30))
            edit.selection = pickNames(random, items, 1, [&](const FrameItem *item) {
                return !isMeasurement(item) && item->objectName() != edit.target;
            });
        break;
    }
    case UserEdit::CanvasMenu:
    case UserEdit::ToolBar: {
        // Two items in most cases, as joining and unjoining take two. The rest have one to three,
        // so other numbers are tried as well.
        const int count = random.chance(70) ? 2 : random.between(1, 3);
        // A click on a measurement deletes it: only a band around it selects one.
        const bool band = random.chance(10);
        edit.selection = pickNames(random, items, count, [band](const FrameItem *item) {
            return band || !isMeasurement(item);
        });
        edit.at = emptyCanvasPoint(w);
        // The button is kept by its text, which runEdit looks up in the same table.
        if (edit.kind == UserEdit::ToolBar)
            edit.palette = random.pick(toolBar).first;
        break;
    }
    case UserEdit::FrameCount:
        // Skips the present count, so the edit always asks for a change. With a count of 2, the
        // draws 1, 2 and 3 become 1, 3 and 4.
        edit.number = random.between(1, 3);
        if (edit.number >= w->count())
            ++edit.number;
        break;
    case UserEdit::Units:
        edit.number = w->isMetric() ? 0 : 1;
        break;
    }
    // Taken now, while the items are there: describe() may be called after the edit has removed
    // them.
    edit.selectionRoles = roles(edit.selection);
    return edit;
}

// Finds the items, sets up the random sources and the dialog answers, selects, sends the action,
// then lets the window settle. The answers have to be queued before the action, since a dialog may
// open and wait inside it.
bool runEdit(ElevationView *view, UserEdit &edit)
{
    Window *w = view->window();
    QList<FrameItem *> selection;
    QList<FrameItem *> target;
    // An edit without a target passes an empty list, which succeeds. The code below may therefore
    // call target.first() only for the kinds that have one.
    if (!itemsNamed(w, edit.selection, &selection) ||
        !itemsNamed(w, edit.target.isEmpty() ? QStringList() : QStringList{edit.target}, &target))
        return false;
    // A point on the item as it stands now: the one the edit was made at while it still is.
    QPointF at = edit.at;
    // Another item may lie on top of the old point, or the target may have moved away. Then a new
    // point on the target is looked for, and without one the edit does not run.
    if (!target.isEmpty() && w->itemAt(at, QTransform()) != target.first() &&
        !pointOn(target.first(), &at))
        return false;

    // The names that new items draw come from the edit, not from the edits before it.
    auto names = std::make_shared<SeededRandom>(edit.seed);
    // The lambda holds a share of the generator, because the source stays set after this function
    // returns. A plain reference to a local would dangle as soon as the next item drew a name.
    FrameItem::setRandomSource([names] { return quint32(names->next()); });
    // A second stream from the same seed, so the number of names drawn does not change the
    // answers. The units are read before the edit, which may itself switch them.
    RandomAnswers said(edit.seed ^ 0x616e73ULL, w->isMetric());
    FramorTest::MessageRecorder boxes;
    FramorTest::DialogAnswer dialogs;
    // One edit may open several dialogs, so eight answers are queued. The lambda refers to `said`,
    // which is declared before the queue and so outlives it.
    for (int i = 0; i < 8; ++i)
        dialogs.queue([&said](QDialog *dialog) { return said.answer(dialog); });

    // Starts from nothing selected and then follows the edit's order, since the first item
    // selected has a part of its own.
    w->clearSelection();
    for (FrameItem *item : std::as_const(selection))
        item->setSelected(true);
    switch (edit.kind) {
    case UserEdit::Drop: {
        const QString carried = edit.palette + QLatin1Char(',') + edit.entry;
        const QPoint pixel = view->mapFromScene(edit.at);
        // Dropped only where the view took the drag.
        if (FramorTest::sendDrag(view, carried, pixel, false))
            FramorTest::sendDrag(view, carried, pixel, true);
        break;
    }
    case UserEdit::Drag:
        // Uses the point checked above, not edit.at, because the item may stand elsewhere in this
        // window.
        dragFrom(w, at, edit.offset);
        break;
    case UserEdit::Key:
        pressKey(target.first(), keys.at(edit.number % 4).first);
        break;
    case UserEdit::ItemMenu:
        chooseAt(w, at, [&edit](QMenu *menu) { return chooseEntry(menu, edit); });
        break;
    case UserEdit::CanvasMenu:
        // The empty point is worked out again for this window; the one stored in the edit may be
        // covered by now.
        chooseAt(w, emptyCanvasPoint(w), [&edit](QMenu *menu) { return chooseEntry(menu, edit); });
        break;
    case UserEdit::ToolBar:
        for (const auto &[text, slot] : toolBar) {
            if (text == edit.palette)
                (w->*slot)();
        }
        break;
    case UserEdit::Click:
        FramorTest::sendMouse(w, QEvent::GraphicsSceneMousePress, at);
        FramorTest::sendMouse(w, QEvent::GraphicsSceneMouseRelease, at);
        break;
    case UserEdit::FrameCount:
        w->changeCount(edit.number);
        break;
    case UserEdit::Units:
        w->setMetric(edit.number == 1);
        break;
    }
    // Replaces the answers of an earlier run. The message boxes follow the dialogs, not in the
    // order both appeared.
    edit.answers = said.said();
    for (const QString &box : boxes.summary())
        edit.answers << QStringLiteral("box %1").arg(box);
    // The second call takes in whatever the posted events have changed, so the caller finds the
    // window at rest.
    settle();
    QCoreApplication::processEvents();
    settle();
    w->clearSelection();
    // True says that the edit was sent, not that it changed anything: a drop the view refuses ends
    // here too.
    return true;
}
