/*
 * Adds a hinge to Glass. The setHinge() overloads turn a name, an index or a dialog choice into
 * m_hinge, and that value drives the lines in paint(), the DXF symbol, the saved Hinge element and
 * the vents made by addRow(). m_label joins m_detail and the hinge text, so a change to either
 * rebuilds it. getOffset() looks in the item's parameters first and leaves the rest to Glass.
 */
#include "infills/Vent.h"

#include "core/Dialogs.h"
#include "core/XmlWriter.h"
#include "dxf/DXF_Item.h"
#include "infills/HingeGui.h"
#include "scene/ElevationView.h"
#include "scene/Window.h"
#include "scene/commands/AlterItem_Command.h"

#include <QDomDocument>
#include <QFontMetricsF>
#include <QMenu>
#include <QPainter>
#include <QPointer>

#include <algorithm>

namespace {

// False for a missing entry and for text that is no number; in the second case *value has already
// been overwritten, so use it only on true.
bool numberOf(const QMap<QString, QVariant> &parameters, const QString &name, double *value)
{
    const auto it = parameters.constFind(name);
    if (it == parameters.constEnd())
        return false;
    bool ok = false;
    *value = it->toString().toDouble(&ok);
    return ok;
}

bool isVertical(const QString &direction)
{
    return direction == QLatin1String("Up") || direction == QLatin1String("Down");
}

bool isHorizontal(const QString &direction)
{
    return direction == QLatin1String("Left") || direction == QLatin1String("Right");
}

} // namespace

Vent::Vent(QGraphicsItem *parent, Window *window)
    : Glass(parent, window)
    , m_hingeNames(hingeNames())
{
    setClassName(QStringLiteral("Vent"));
    setComponentType(QStringLiteral("Vent"));
    m_hinge = Top;
    setNAME(QString());
}

Vent::~Vent() = default;

QStringList Vent::hingeNames()
{
    // setHinge(int) checks its index against this list and stores it as m_hinge, so the order here
    // must match the values of the hinge constants.
    return {QStringLiteral("Unset"),      QStringLiteral("Left"),   QStringLiteral("Right"),
            QStringLiteral("Top"),        QStringLiteral("Bottom"), QStringLiteral("LeftSlider"),
            QStringLiteral("RightSlider")};
}

int Vent::dxfSymbolType(int hinge)
{
    // Types 0 and 1 meet at the right and the left edge.
    switch (hinge) {
    case Right:
        return 0;
    case Top:
        return 3;
    case Bottom:
        return 4;
    default:
        return 1;
    }
}

QString Vent::hingeText() const
{
    return QLatin1Char('(') + hingeName() + QStringLiteral(" Hinge)");
}

// --- hinge -----------------------------------------------------------------------------------

void Vent::setDetail(const QString &detail)
{
    Glass::setDetail(detail);
    // The set's rows carry the hinge in their part number, whatever made the vent.
    m_label = m_detail + hingeText();
}

void Vent::setHinge(const QString &name)
{
    static const std::pair<const char *, int> names[] = {
        {"Top", Top},     {"Bottom", Bottom},         {"Left", Left},
        {"Right", Right}, {"LeftSlider", LeftSlider}, {"RightSlider", RightSlider}};
    // A name that matches no entry, letter case included, leaves this value standing.
    m_hinge = Unset;
    for (const auto &entry : names) {
        if (name == QLatin1String(entry.first)) {
            m_hinge = entry.second;
            break;
        }
    }
    m_label = m_detail + QLatin1Char('(') + name + QStringLiteral(" Hinge)");
    update();
}

void Vent::setHinge(int index)
{
    // Seven names admit 0 to 6; -1 or 7 gives Unset.
    m_hinge = index >= 0 && index < m_hingeNames.size() ? index : Unset;
    m_label = m_detail + hingeText();
    update();
}

void Vent::setHinge()
{
    HingeGui dialog(nullptr);
    dialog.checkHinge(m_hinge);
    if (Dialogs::exec(&dialog) != QDialog::Accepted)
        return;
    // The lambda borrows the dialog by reference, so it is valid only until this method returns.
    AlterItem_Command::record(window(), this, [&] { setHinge(dialog.hinge()); });
}

// --- sizing ----------------------------------------------------------------------------------

double Vent::getOffset(FrameItem *neighbour, const QString &direction, const QString &partnum)
{
    const QMap<QString, QVariant> &p = parameters();
    double value = 0;
    if (partnum.contains(QLatin1String("glass"), Qt::CaseInsensitive)) {
        QString chosen;
        if (isVertical(direction))
            chosen = QStringLiteral("GlassVOffset");
        else if (isHorizontal(direction))
            chosen = QStringLiteral("GlassHOffset");
        // A specific entry that is missing or no number still falls through to GlassOffset: with
        // GlassVOffset "abc" and GlassOffset "6", Up gives 6.
        if (!chosen.isEmpty() && numberOf(p, chosen, &value))
            return value;
        if (numberOf(p, QStringLiteral("GlassOffset"), &value))
            return value;
    } else {
        // Presence alone picks one key here. With VentHOffset 4 and VentOffset 6, Left gives 4 and
        // Up gives 6; with VentVOffset "abc" added, Up goes to Glass::getOffset() and the 6 is not
        // used.
        QString chosen;
        if (p.contains(QStringLiteral("VentVOffset")) && isVertical(direction))
            chosen = QStringLiteral("VentVOffset");
        else if (p.contains(QStringLiteral("VentHOffset")) && isHorizontal(direction))
            chosen = QStringLiteral("VentHOffset");
        else if (p.contains(QStringLiteral("VentOffset")))
            chosen = QStringLiteral("VentOffset");
        // One that applies but is no number leaves it to the glass rule, not to the others.
        if (!chosen.isEmpty() && numberOf(p, chosen, &value))
            return value;
    }
    return Glass::getOffset(neighbour, direction, partnum);
}

// --- caption and drawing ---------------------------------------------------------------------

void Vent::fitLabelFont()
{
    fitLabelFontTo({m_detail, hingeText()});
}

void Vent::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->setFont(m_labelFont);
    painter->setPen(pen());
    const qreal w = rect().width();
    const qreal h = rect().height();
    painter->fillRect(QRectF(5, 5, w - 9, h - 9),
                      collisions() ? QColor(Qt::yellow) : QColor(250, 250, 250));
    const auto line = [painter](qreal x1, qreal y1, qreal x2, qreal y2) {
        painter->drawLine(QPointF(x1, y1), QPointF(x2, y2));
    };
    // Arrowhead size for the sliders, cut to whole units: a width of 90 gives 4, one under 20
    // gives 0.
    const qreal a = int(w / 20);
    const qreal b = int(h / 20);
    // For the four hinged sides two lines meet at the hinged edge: Left joins them at (0, h / 2),
    // Top at (w / 2, 5). Unset draws no symbol.
    switch (m_hinge) {
    case Left:
        line(0, h / 2, w, 0);
        line(0, h / 2, w, h);
        break;
    case Right:
        line(w, h / 2, 0, 0);
        line(w, h / 2, 0, h);
        break;
    case Top:
        line(0, h, w / 2, 5);
        line(w, h, w / 2, 5);
        break;
    case Bottom:
        line(0, 5, w / 2, h);
        line(w / 2, h, w, 5);
        break;
    // The arrow points right here and left for RightSlider; the two uprights stand at 49 and 51
    // for a width of 100.
    case LeftSlider:
        line(w / 4, h / 4, 3 * w / 4, h / 4);
        line(3 * w / 4, h / 4, 3 * w / 4 - a, h / 4 - b);
        line(3 * w / 4, h / 4, 3 * w / 4 - a, h / 4 + b);
        line(0.49 * w, 5, 0.49 * w, h);
        line(0.51 * w, 5, 0.51 * w, h);
        break;
    case RightSlider:
        line(w / 4, h / 4, 3 * w / 4, h / 4);
        line(w / 4, h / 4, w / 4 + a, h / 4 - b);
        line(w / 4, h / 4, w / 4 + a, h / 4 + b);
        line(0.49 * w, 0, 0.49 * w, h);
        line(0.51 * w, 0, 0.51 * w, h);
        break;
    default:
        break;
    }
    // The fit comes before setFont() and the metrics, so that both take m_labelFont as it stands
    // afterwards.
    fitLabelFont();
    painter->setFont(m_labelFont);
    const QFontMetricsF metrics(m_labelFont);
    const QString hinge = hingeText();
    // With h 200 and a label height of 20 the detail's baseline is 110; a font height of 24 then
    // puts the hinge line at 137.
    const qreal baseline = h / 2 + m_labelHeight / 2;
    painter->drawText(QPointF(w / 2 - int(metrics.horizontalAdvance(m_detail) / 2), baseline),
                      m_detail);
    painter->drawText(QPointF(w / 2 - int(metrics.horizontalAdvance(hinge) / 2),
                              baseline + metrics.height() + 3),
                      hinge);
    painter->restore();
}

void Vent::fillContextMenu(QMenu *menu)
{
    menu->addAction(QStringLiteral("Set Hinge"), this, qOverload<>(&Vent::setHinge));
    menu->addAction(QStringLiteral("Add Row"), this, &Vent::addRow);
    FrameItem::fillContextMenu(menu);
}

// --- row filling -----------------------------------------------------------------------------

void Vent::addRow()
{
    // Copied by value, so the lambda does not depend on this vent while the row is filled.
    const int hinge = m_hinge;
    fillRow([hinge](Glass *made) {
        if (auto *vent = qobject_cast<Vent *>(made))
            vent->setHinge(hinge);
    });
}

// --- XML -------------------------------------------------------------------------------------

void Vent::dumpData(XmlWriter *writer)
{
    // Written ahead of the base's fields, while the DOM variant adds it after them; processXML()
    // finds it by tag, so its place does not matter.
    writer->writeTextElement(QStringLiteral("Hinge"), hingeName());
    Glass::dumpData(writer);
}

void Vent::dumpDataDom(QDomElement &element)
{
    Glass::dumpDataDom(element);
    QDomDocument document = element.ownerDocument();
    QDomElement hinge = document.createElement(QStringLiteral("Hinge"));
    hinge.appendChild(document.createTextNode(hingeName()));
    element.appendChild(hinge);
}

bool Vent::processXML(const QDomElement &element)
{
    if (!Glass::processXML(element))
        return false;
    // The last of several Hinge elements wins; with none the hinge stays as it was.
    for (QDomElement child = element.firstChildElement(QStringLiteral("Hinge")); !child.isNull();
         child = child.nextSiblingElement(QStringLiteral("Hinge")))
        setHinge(child.text());
    return true;
}

// --- DXF -------------------------------------------------------------------------------------

void Vent::writeDxf(DXF_Section *section)
{
    auto *symbol = new DXF_Item(section);
    // Scene y grows downwards and DXF y upwards, hence the signs: top 10 and bottom 110 become -10
    // and -110.
    symbol->ventSymbol(left(), -bottom(), right(), -top(), dxfSymbolType(m_hinge));
    // An empty detail has no characters to share the width: no text then.
    if (m_detail.isEmpty())
        return;
    auto *text = new DXF_Item(section);
    // The last argument follows the width per character: 120 wide with 6 characters gives 120 / 6
    // * 0.75 = 15, and a longer detail gets less.
    text->text(left() + (right() - left()) / 2, -(top() + bottom()) / 2, m_detail,
               (right() - left()) / m_detail.size() * 0.75);
}
