#include "scene/commands/WindowEdit_Command.h"

#include "scene/Window.h"
#include "scene/commands/WindowTextMerge.h"

#include <QDomDocument>
#include <QTextStream>

WindowEdit_Command::WindowEdit_Command(Window *window, const QString &text, const QString &before,
                                       const QString &after)
    : m_window(window)
    , m_before(before)
    , m_after(after)
{
    setText(text);
}

bool WindowEdit_Command::record(Window *window, const QString &text,
                                const std::function<void()> &edit)
{
    if (!window) {
        edit();
        return false;
    }
    const QString before = window->toXml();
    edit();
    const QString after = window->toXml();
    if (after == before)
        return false;
    window->undoStack()->push(new WindowEdit_Command(window, text, before, after));
    return true;
}

void WindowEdit_Command::redo()
{
    if (!m_pushed) {
        m_pushed = true;
        return;
    }
    restore(m_before, m_after);
}

void WindowEdit_Command::undo()
{
    restore(m_after, m_before);
}

namespace {

// The window's items, without the window's own attributes.
QString itemsOf(const QDomDocument &document)
{
    QString text;
    for (QDomNode child = document.documentElement().firstChild(); !child.isNull();
         child = child.nextSibling()) {
        QTextStream stream(&text);
        child.save(stream, 1);
    }
    return text;
}

} // namespace

void WindowEdit_Command::restore(const QString &from, const QString &to)
{
    if (!m_window)
        return;
    QDomDocument fromDocument;
    QDomDocument toDocument;
    if (!fromDocument.setContent(from) || !toDocument.setContent(to))
        return;
    const QString now = m_window->toXml();
    QDomDocument current;
    if (now == from || !current.setContent(now)) {
        current = toDocument;
    } else {
        WindowTextMerge::apply(current, fromDocument, toDocument);
    }
    const QDomElement root = current.documentElement();
    if (itemsOf(fromDocument) == itemsOf(toDocument)) {
        // Only the window's own attributes changed: the items stay as they are.
        bool ok = false;
        const qreal size = root.attribute(QStringLiteral("fontSize")).toDouble(&ok);
        if (ok && size != m_window->fontSize())
            m_window->setTextSize(size);
    } else {
        m_window->rebuildFrom(current);
        m_window->checkItems(); // collision marks are no part of the text
    }
    m_window->readOptions(root);
}
