#pragma once

#include "infills/Glass.h"

#include <QStringList>

class QAction;
class WindowState;

// A door in an opening closed by two jambs and a head and open at its foot: a single leaf
// hinged left or right, or a pair. It reaches from the head down to the floor of the right
// jamb, draws its swing, and writes its leaves and their door glass as its parts.
//
// A new door comes in two steps: the constructor with a drop point finds the opening, and
// place() then asks for size, hinge and swing and fits the opening to them, so that no dialog
// runs inside a constructor.
class Door : public Glass
{
    Q_OBJECT
public:
    enum { Type = DoorType };
    int type() const override { return Type; }

    Door(QGraphicsItem *parent, Window *window);
    Door(QGraphicsItem *parent, Window *window, QPointF scenePos, const QString &detail);

    // The view's drop step: a door found in the opening at the point, then placed; null (and
    // nothing made) when there is no such opening or the kind is not registered.
    static FrameItem *createDropped(Window *window, const QString &type, const QString &detail,
                                    QPointF scenePos);
    // createDropped as a drop does it: a door moves members and adds a measurement as it is
    // placed, so one "Add Door" command takes the whole window back.
    static FrameItem *addDropped(Window *window, const QString &type, const QString &detail,
                                 QPointF scenePos);
    // A door goes where two jambs and a head close the opening and nothing closes its foot.
    static bool acceptsDoorAt(Window *window, const QString &palette, QPointF scenePos);

    static const QStringList &hingeNames();
    static const QStringList &swingNames();
    // The DXF door symbol type of a hinge index: the one whose lines meet at the hinge, as
    // painted.
    static int dxfSymbolType(int hinge);

    // Top, left and right neighbours and no member below where it was put: the only opening
    // a door goes into.
    bool hasDoorOpening() const;
    // How place() ended: the door placed; its dialog cancelled (the door then stays as it was
    // found); or a question or the dialog ended without the user's own answer (a signal, the
    // session's end), for which nothing may change.
    enum class Placing { Placed, Cancelled, Unanswered };
    // Size dialog, opening sized to the door, jambs levelled, height measured.
    Placing place();

    int hinge() const { return m_hinge; }
    int swingDir() const { return m_swingDir; }
    QString doorType() const { return m_doorType; }
    double doubleDoorSize() const { return m_doubleDoorSize; }
    // The left leaf width that painting and the parts use: half the door while none is set.
    double leftLeafWidth() const;
    QStringList doorTypeList() const { return m_doorTypeList; }
    // The door style names of the window's supplier (empty when the lookup fails).
    QStringList doorTypes();

    void dumpDataDom(QDomElement &element) override;
    void dumpData(XmlWriter *writer) override;
    bool processXML(const QDomElement &element) override;
    // The leaf height and width: the opening less the connection sets' widths.
    qreal length() const override;
    qreal width() const override;
    void writeDxf(DXF_Section *section) override;
    void calcAssemblyParts(const QString &unused, Failures &failures) override;
    QString partsDetail() override { return m_doorType; }

    using Glass::connect;

public Q_SLOTS:
    bool connect() override;
    void calcPos() override;
    // The door's caption fitted to its width.
    void fitLabelFont() override;
    virtual void settings();
    virtual void setHinge(const QString &name);
    virtual void setSwingDir(const QString &name);
    void setType(QAction *action);
    void setDSize();

protected:
    // A door stands on the floor: a member below it is none of its neighbours.
    bool takesBottomNeighbour() const override { return false; }
    bool placedByNeighbours() const override;
    // Its height follows the right jamb's floor as well.
    bool followNeighbours() override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option,
               QWidget *widget) override;
    void fillContextMenu(QMenu *menu) override;

private:
    // createDropped with the window as it stood before the drop, which an unanswered question
    // puts back.
    static FrameItem *dropInto(Window *window, const QString &detail, QPointF scenePos,
                               const WindowState &before);
    // Width of the connection set toward the neighbour (0 without neighbour or set).
    double connectionWidth(FrameItem *neighbour, const QString &direction) const;
    void insertDoorGlass(double length, double width, const QString &doorType,
                         const QString &supplier);
    void initFields();

    QStringList m_doorTypeList;
    int m_hinge = 2;
    int m_swingDir = 1;
    QString m_doorType = QStringLiteral("Generic");
    double m_doubleDoorSize = 0;
    // A member stood below where the door was last put (connect()).
    bool m_closedBelow = false;
};
