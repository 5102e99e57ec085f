/*
 * Builds the door tests' window and changes its door by way of XML. The constructor makes the
 * jambs, then the head, then the door. setFields() has doorElement() write the door's current
 * state with some texts replaced, and feeds the result back to the door.
 */
#include "tests/infills/DoorFixture.h"

#include "tests/support/MemberFixture.h"

#include <QDomDocument>

DoorFixture::DoorFixture(int frames)
{
    window.setSeriesName(QStringLiteral("D100"));
    window.setMetric(true);
    window.setCount(frames);
    window.setJobID(7);
    window.setWindowID(QStringLiteral("W1"));
    jambL = makeVMullion(&window, "Jamb", "J-400", QPointF(0, 0), 2160);
    jambL->setNAME(QStringLiteral("JambL"));
    jambR = makeVMullion(&window, "Jamb", "J-400", QPointF(1000, 0), 2160);
    jambR->setNAME(QStringLiteral("JambR"));
    head = makeHMullion(&window, "Head", "H-200", QPointF(100, 0));
    head->setNAME(QStringLiteral("Head"));
    head->connect();
    door = new Door(nullptr, &window, QPointF(500, 1000), QStringLiteral("D-1"));
    door->setNAME(QStringLiteral("D"));
}

void DoorFixture::setFields(const QMap<QString, QString> &fields)
{
    QDomDocument document;
    door->processXML(doorElement(door, document, fields));
    door->connect();
}

QDomElement doorElement(Door *door, QDomDocument &document, const QMap<QString, QString> &fields)
{
    QDomElement root = document.createElement(QStringLiteral("ITEM"));
    document.appendChild(root);
    QDomElement element = document.createElement(QStringLiteral("Door"));
    root.appendChild(element);
    door->dumpDataDom(element);
    // Existing tags are changed where they stand, keeping the element order; unknown ones go to
    // the end.
    for (auto it = fields.cbegin(); it != fields.cend(); ++it) {
        QDomElement e = element.firstChildElement(it.key());
        if (e.isNull()) {
            e = document.createElement(it.key());
            element.appendChild(e);
        }
        // Without this the new text would join the old one, giving "DoubleLeft" instead of "Left".
        while (e.hasChildNodes())
            e.removeChild(e.firstChild());
        e.appendChild(document.createTextNode(it.value()));
    }
    return element;
}
