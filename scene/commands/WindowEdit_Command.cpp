#include "scene/commands/WindowEdit_Command.h"

#include "scene/FrameItem.h"
#include "scene/Window.h"
#include "scene/commands/WindowState.h"
#include "scene/commands/WindowTextMerge.h"

#include <QDomDocument>
#include <QHash>

WindowEdit_Command::WindowEdit_Command(Window *window, const QString &text,
                                       const WindowState &before, const WindowState &after)
    : m_window(window)
    , m_change(before, after)
{
    setText(text);
}

WindowEdit_Command::WindowEdit_Command(Window *window, const QString &text)
    : m_window(window)
    , m_before(std::make_unique<WindowState>(WindowState::of(window)))
{
    setText(text);
}

WindowEdit_Command::~WindowEdit_Command() = default;

bool WindowEdit_Command::finish()
{
    if (!m_before)
        return false;
    m_change = StateChange(*m_before, WindowState::afterStep(m_window, *m_before));
    m_before.reset();
    return !m_change.isEmpty();
}

bool WindowEdit_Command::record(Window *window, const QString &text,
                                const std::function<void()> &edit)
{
    if (!window) {
        edit();
        return false;
    }
    const WindowState before = WindowState::of(window);
    edit();
    auto *command =
        new WindowEdit_Command(window, text, before, WindowState::afterStep(window, before));
    if (command->change().isEmpty()) {
        delete command;
        return false;
    }
    window->undoStack()->push(command);
    return true;
}

void WindowEdit_Command::redo()
{
    if (!m_pushed) {
        m_pushed = true;
        return;
    }
    restore(true);
}

void WindowEdit_Command::undo()
{
    restore(false);
}

namespace {

QDomDocument parsed(const QString &text)
{
    QDomDocument document;
    if (!text.isNull())
        document.setContent(text);
    return document;
}

// The Window element of the attributes.
QDomElement windowElement(QDomDocument &document, const WindowState::Attributes &attributes)
{
    QDomElement e = document.createElement(QStringLiteral("Window"));
    for (const auto &[name, value] : attributes)
        e.setAttribute(name, value);
    document.appendChild(e);
    return e;
}

// A measurement's lane is layout, not an edit: merged, it takes the lane the step stored, so
// that the side is laid out in the order the step left (a later relayout, a change of units
// or text size, moved every lane, and the mixed order of its lanes and the step's would swap
// dimension lines).
void keepStoredLane(QDomDocument &target, const QDomDocument &stored)
{
    const QDomElement kind = target.documentElement().firstChildElement();
    const bool vertical = kind.tagName() == QLatin1String("VMItem");
    if (!vertical && kind.tagName() != QLatin1String("MItem"))
        return;
    const QString lane = vertical ? QStringLiteral("X") : QStringLiteral("Y");
    const QString position = QStringLiteral("Position");
    QDomElement to = kind.firstChildElement(position);
    const QDomElement from =
        stored.documentElement().firstChildElement().firstChildElement(position);
    if (!to.isNull() && from.hasAttribute(lane))
        to.setAttribute(lane, from.attribute(lane));
}

// What the item is to be: `to` where nothing changed it since the step's `from`, else the
// step's change made on it; a null document when it is to go. False when the item is to be left
// as it is.
bool targetOf(const WindowState::Piece *current, const QString &from, const QString &to,
              QDomDocument *target)
{
    const bool wasThere = !from.isNull();
    if (!current) {
        // Gone since the step left it: it stays gone; not there on either side, it comes.
        if (wasThere)
            return false;
        *target = parsed(to);
        return true;
    }
    if (!wasThere) // made again since the step took it away: it stays as it is
        return false;
    if (current->text == from || to.isNull()) {
        // An item the step made goes, whatever changed it since.
        if (current->text == to)
            return false;
        *target = parsed(to);
        return true;
    }
    *target = parsed(current->text.toString());
    const QDomDocument stored = parsed(to);
    WindowTextMerge::apply(*target, parsed(from), stored);
    keepStoredLane(*target, stored);
    return true;
}

// The window's text with the items' targets in it (a null one: the item is taken out) and the
// Window element's attributes those given.
QDomDocument withTargets(const QString &text, const QDomDocument &attributes,
                         const QList<std::pair<QString, QDomDocument>> &targets)
{
    QDomDocument whole = parsed(text);
    QDomElement root = whole.documentElement();
    const QDomNamedNodeMap given = attributes.documentElement().attributes();
    for (int i = 0; i < given.count(); ++i)
        root.setAttribute(given.item(i).nodeName(), given.item(i).nodeValue());
    // Keyed as WindowState keys them.
    QHash<QString, QDomElement> byKey;
    QHash<QString, int> seen;
    const auto nameOf = [](const QDomElement &item) {
        return item.firstChildElement().firstChildElement(QStringLiteral("objectName")).text();
    };
    for (QDomElement item = root.firstChildElement(); !item.isNull();
         item = item.nextSiblingElement()) {
        QString key = nameOf(item);
        if (byKey.contains(key))
            key += QLatin1Char('\n') + QString::number(++seen[key]);
        byKey.insert(key, item);
    }
    for (const auto &[key, target] : targets) {
        const QDomElement old = byKey.value(key);
        if (target.isNull()) {
            if (!old.isNull())
                root.removeChild(old);
            continue;
        }
        const QDomNode made = whole.importNode(target.documentElement(), true);
        if (!old.isNull()) {
            root.replaceChild(made, old);
            continue;
        }
        // A new one in its place by name, as the window writes them.
        QDomElement after = root.firstChildElement();
        const QString name = nameOf(target.documentElement());
        while (!after.isNull() && nameOf(after) <= name)
            after = after.nextSiblingElement();
        root.insertBefore(made, after);
    }
    return whole;
}

} // namespace

void WindowEdit_Command::restore(bool forward)
{
    if (!m_window)
        return;
    const StateChange::Contents change = m_change.unpack();
    const WindowState now = WindowState::of(m_window);
    const WindowState::Attributes &fromAttributes =
        forward ? change.attributesBefore : change.attributesAfter;
    const WindowState::Attributes &toAttributes =
        forward ? change.attributesAfter : change.attributesBefore;
    // Nothing changed since on the step's side: the other side is a state the step stored.
    bool exact = now.attributes() == fromAttributes;
    QList<Window::ItemRestore> restores;
    QList<std::pair<QString, QDomDocument>> targets; // the elements handed on live in them
    for (const StateChange::Item &item : change.items) {
        const QString &from = forward ? item.before : item.after;
        const QString &to = forward ? item.after : item.before;
        const WindowState::Piece *current = now.find(item.key);
        exact = exact && (current ? current->text == from : from.isNull());
        QDomDocument target;
        if (!targetOf(current, from, to, &target))
            continue;
        targets.append({item.key, target});
        restores.append({current ? current->item.data() : nullptr,
                         target.documentElement().firstChildElement()});
    }
    QDomDocument attributes;
    windowElement(attributes, now.attributes());
    if (fromAttributes != toAttributes) {
        QDomDocument fromDocument;
        QDomDocument toDocument;
        windowElement(fromDocument, fromAttributes);
        windowElement(toDocument, toAttributes);
        WindowTextMerge::apply(attributes, fromDocument, toDocument);
    }
    // The window's own first, as a read takes them before its items: a label's size of its own
    // is kept against the window's text size it is restored under.
    if (fromAttributes != toAttributes)
        m_window->restoreAttributes(attributes.documentElement());
    if (exact || restores.isEmpty()) {
        m_window->restoreItems(restores, true);
        // The lanes put back stand among those of now, which a change that is no step (of the
        // units: other text widths) may have laid out otherwise since: all are laid out again
        // as a read lays them out. Where nothing changed since, they stay as they are.
        if (!restores.isEmpty())
            m_window->relayMeasurements();
    } else {
        // Merged with a later change, the state is one no step stored: the window is read from
        // it as a job load reads it, and its items follow their links.
        m_window->rebuildFrom(withTargets(m_window->toXml(), attributes, targets));
        m_window->checkItems(); // collision marks are no part of the text
    }
}
