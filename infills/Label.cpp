/*
 * Draws one line of text on a white box and offers its font, colour, text and frame for editing
 * from the context menu. The text and font set the box size through updateSize(), and paint()
 * centres the text in that box; loading from XML takes the stored size instead. m_difference ties
 * the label's point size to the window's, so keepDifference() has to follow a font change that did
 * not come from the window.
 */
#include "infills/Label.h"

#include "core/Dialogs.h"
#include "core/XmlText.h"
#include "core/XmlWriter.h"
#include "infills/LineItem.h"
#include "infills/NewLabel.h"
#include "scene/ItemFactory.h"
#include "scene/ItemPosition.h"
#include "scene/Window.h"
#include "scene/commands/AddItem_Command.h"
#include "scene/commands/WindowState.h"

#include <QColorDialog>
#include <QDomDocument>
#include <QFontDialog>
#include <QFontMetricsF>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

// Larger than any label is written with; larger still would not fit the font's int.
constexpr double maxPointSize = 10000;

// The label's own elements, in the order both XML forms write them.
QList<std::pair<QString, QString>> labelElements(const QString &text, const QFont &font,
                                                 const QColor &color, bool border)
{
    // FontSize comes before Font and processXML() applies elements in order, so the size inside a
    // valid Font string has the last word. An unset colour is written as #000000, the black
    // paint() falls back on.
    return {{QStringLiteral("Text"), xmlSafeText(text)},
            {QStringLiteral("FontSize"), QString::number(font.pointSize())},
            {QStringLiteral("Font"), xmlSafeText(font.toString())},
            {QStringLiteral("Color"), color.name()},
            {QStringLiteral("Border"), border ? QStringLiteral("yes") : QStringLiteral("no")}};
}

} // namespace

FrameItem *Label::createDropped(Window *window, const QString &, const QString &, QPointF scenePos)
{
    FrameItem *item = ItemFactory::construct(QStringLiteral("Label"), window);
    if (!item)
        return nullptr;
    item->setPos(scenePos);
    item->setNAME(QString());
    return item;
}

Label::Label(QGraphicsItem *parent, Window *window)
    : FrameItem(parent, window)
    , m_font(QStringLiteral("Helvetica [Cronyx]"), 50)
{
    setClassName(QStringLiteral("Label"));
    setFlag(ItemIsMovable, true);
    setAcceptDrops(true);
    setZValue(2);
    setRect(QRectF(0, 0, 100, 100));
    // Without a window the label stays at 50 points and follows no size change. Otherwise it takes
    // the window's size in whole points, at least 1 because setPointSize() refuses zero and less.
    if (window) {
        m_font.setPointSize(std::max(int(window->fontSize()), 1));
        QObject::connect(window, &Window::setFontSize, this, &Label::setFontSize);
    }
    updateSize();
}

Label::~Label() = default;

void Label::updateSize()
{
    const QFontMetricsF metrics(m_font);
    // One average character of width is spare, half on each side once paint() centres the text. An
    // advance of 80 with an average of 8 gives 88; ascent 20 and descent 5 give 1.1 * 26 = 28.6.
    const qreal w = metrics.horizontalAdvance(m_text) + metrics.averageCharWidth();
    const qreal h = 1.1 * (metrics.ascent() + metrics.descent() + 1);
    prepareGeometryChange();
    const QRectF before = rect();
    setRect(QRectF(rect().topLeft(), QSizeF(w, h)));
    // A line from the label, or a measurement to it, follows its new size.
    if (rect() != before)
        emitAll();
}

double Label::windowPoints() const
{
    const Window *w = window();
    return w && std::isfinite(w->fontSize()) ? std::trunc(w->fontSize()) : 0;
}

void Label::keepDifference()
{
    // A 14 point font in a 12 point window keeps 2. A font sized in pixels reports -1 points and
    // gets no offset.
    m_difference = m_font.pointSize() > 0 ? m_font.pointSize() - windowPoints() : 0;
}

void Label::setFontSize(qreal size)
{
    // With an offset of 2, a window size of 15.6 gives 17 points. Clamping happens before the
    // cast, so a huge size cannot overflow the int. The offset itself stays unclamped: at -10 a
    // window size of 8 gives 1 point, and going back to 14 gives 4 again.
    const double points = std::isfinite(size) ? std::trunc(size) + m_difference : 1;
    m_font.setPointSize(int(std::clamp(points, 1.0, maxPointSize)));
    updateSize();
}

void Label::setFont()
{
    QFontDialog dialog(m_font);
    dialog.setOption(QFontDialog::DontUseNativeDialog, true);
    if (Dialogs::exec(&dialog) != QDialog::Accepted) {
        updateSize();
        update();
        return;
    }
    recordEdit([&] {
        m_font = dialog.currentFont();
        keepDifference();
        updateSize();
        update();
    });
}

void Label::setColor()
{
    QColorDialog dialog(QColor(Qt::black));
    dialog.setOption(QColorDialog::DontUseNativeDialog, true);
    if (Dialogs::exec(&dialog) == QDialog::Accepted) {
        recordEdit([&] {
            m_color = dialog.currentColor();
            update();
        });
    }
}

void Label::setText()
{
    NewLabel dialog(nullptr);
    if (Dialogs::exec(&dialog) == QDialog::Accepted)
        recordEdit([&] { setText(dialog.newlabel()->text()); });
}

void Label::setText(const QString &text)
{
    m_text = text;
    updateSize();
    update();
}

void Label::setBorder()
{
    m_border = !m_border;
    update();
}

void Label::drawLine()
{
    Window *w = window();
    auto *end = w ? dynamic_cast<FrameItem *>(w->redItem()) : nullptr;
    if (!end || end == this)
        return;
    // Taken before the line exists, so that the undo command holds the state without it.
    const WindowState before = WindowState::of(w);
    auto *line = new LineItem(nullptr, w);
    // Undo commands find items by name.
    line->setNAME(QString());
    line->setStartItem(this);
    line->setEndItem(end);
    // Needs both ends set, as it returns early otherwise.
    line->setPosition();
    line->show();
    w->undoStack()->push(new AddItem_Command(w, line->objectName(), QStringLiteral("Extras"),
                                             QStringLiteral("Line"), line->pos(), before));
}

void Label::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    painter->save();
    const QColor colour = m_color.isValid() ? m_color : QColor(Qt::black);
    painter->setFont(m_font);
    painter->setPen(colour);
    const QRectF r(0, 0, rect().width(), rect().height());
    painter->fillRect(r, Qt::white);
    const QFontMetricsF metrics(m_font);
    // drawText() takes the baseline, which sits a quarter of the line height below the middle. For
    // the 88 by 28.6 box of an 80 wide text, lineHeight is 26 and 26 / 4 is 6 in whole numbers, so
    // the text starts at (4, 20.3).
    const int lineHeight = int(metrics.ascent() + metrics.descent() + 1);
    const int halfText = int(metrics.horizontalAdvance(m_text) / 2);
    painter->drawText(QPointF(r.width() / 2 - halfText, r.height() / 2 + lineHeight / 4), m_text);
    if (m_border) {
        painter->setBrush(Qt::NoBrush);
        painter->drawRect(r);
    }
    painter->restore();
}

void Label::fillContextMenu(QMenu *menu)
{
    menu->addAction(QStringLiteral("Select Font"), this, qOverload<>(&Label::setFont));
    menu->addAction(QStringLiteral("Select Color"), this, qOverload<>(&Label::setColor));
    menu->addAction(QStringLiteral("Change Text"), this, qOverload<>(&Label::setText));
    // setBorder() only flips the flag, so the recording is done here; the other edits call
    // recordEdit() themselves.
    menu->addAction(m_border ? QStringLiteral("Hide Border") : QStringLiteral("Draw Border"), this,
                    [this] { recordEdit([this] { setBorder(); }); });
    Window *w = window();
    if (w && w->redItem() && w->redItem() != this)
        menu->addAction(QStringLiteral("Draw Line"), this, &Label::drawLine);
    FrameItem::fillContextMenu(menu);
}

// --- XML -------------------------------------------------------------------------------------

void Label::dumpData(XmlWriter *writer)
{
    for (const auto &element : labelElements(m_text, m_font, m_color, m_border))
        writer->writeTextElement(element.first, element.second);
    FrameItem::dumpData(writer);
}

void Label::dumpDataDom(QDomElement &element)
{
    QDomDocument document = element.ownerDocument();
    for (const auto &e : labelElements(m_text, m_font, m_color, m_border)) {
        QDomElement child = document.createElement(e.first);
        child.appendChild(document.createTextNode(e.second));
        element.appendChild(child);
    }
    FrameItem::dumpDataDom(element);
}

bool Label::processXML(const QDomElement &element)
{
    if (!FrameItem::processXML(element))
        return false;
    for (QDomElement child = element.firstChildElement(); !child.isNull();
         child = child.nextSiblingElement()) {
        const QString tag = child.tagName();
        if (tag == QLatin1String("Text")) {
            m_text = child.text();
        } else if (tag == QLatin1String("Font")) {
            QFont font;
            if (font.fromString(child.text()))
                m_font = font;
        } else if (tag == QLatin1String("FontSize")) {
            // Whole points, as far as a point size goes.
            const double size = child.text().toDouble();
            // Text that is no number reads as 0 and fails this test, leaving the font as it was;
            // 12.9 becomes 12.
            if (size >= 1 && size <= maxPointSize)
                m_font.setPointSize(int(size));
        } else if (tag == QLatin1String("Color")) {
            m_color = QColor(child.text());
        } else if (tag == QLatin1String("Border")) {
            m_border = child.text() == QLatin1String("yes");
        }
    }
    // Waits until the loop is done, since both Font and FontSize can change the size.
    keepDifference();
    const ItemPosition position = readPosition(ItemPosition::All);
    prepareGeometryChange();
    setPos(position.x, position.y);
    // The stored size stands until the next text or font change calls updateSize().
    setRect(QRectF(0, 0, position.w, position.h));
    update();
    return true;
}
