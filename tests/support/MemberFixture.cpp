/*
 * Builds one small elevation of linked members, so that tests can share it. The window's settings
 * come first, then the jambs and the members that connect between them, and last a table of roles
 * by object name. The two free functions make a member without a parent and set its type and
 * detail before its place and length.
 */
#include "tests/support/MemberFixture.h"

HMullion *makeHMullion(Window *window, const QString &type, const QString &detail, QPointF at,
                       qreal length)
{
    auto *m = new HMullion(nullptr, window);
    m->setComponentType(type);
    m->setDetail(detail);
    m->setPos(at);
    m->setLength(length);
    return m;
}

VMullion *makeVMullion(Window *window, const QString &type, const QString &detail, QPointF at,
                       qreal length)
{
    auto *m = new VMullion(nullptr, window);
    m->setComponentType(type);
    m->setDetail(detail);
    m->setPos(at);
    m->setLength(length);
    return m;
}

MemberFixture::MemberFixture(bool linkGridLineFirst, bool metric, int frames)
{
    window.setSeriesName(QStringLiteral("S100"));
    window.setMetric(metric);
    window.setCount(frames);
    window.setJobID(7);
    window.setWindowID(QStringLiteral("W1"));
    jambL = makeVMullion(&window, "Jamb", "JAMB-1", QPointF(0, 0), 2000);
    jambR = makeVMullion(&window, "Jamb", "JAMB-1", QPointF(1950, 0), 2000);
    head = makeHMullion(&window, "Head", "HEAD-1", QPointF(500, 0));
    sill = makeHMullion(&window, "Sill", "SILL-1", QPointF(500, 1950));
    grid = new VGridLine(nullptr, &window);
    // Half the thickness is taken off so that the line is centred on x 1000.
    grid->setPos(1000 - GridLine::thickness / 2, 0);
    grid->setCut();
    grid->setAnchor();
    // The head is linked to the grid line once either way, before or after the members connect, so
    // a test can compare both orders.
    if (linkGridLineFirst)
        grid->addFrameItem(head);
    head->connect();
    sill->connect();
    // 975 is midway between the jambs' positions, 0 and 1950.
    vm = makeVMullion(&window, "VMullion", "VM-1", QPointF(975, 500));
    vm->connect();
    transom = makeHMullion(&window, "HMullion", "HM-1", QPointF(500, 1000));
    transom->connect();
    if (!linkGridLineFirst)
        grid->addFrameItem(head);
    // Both jambs have the same type and detail, so only the object name tells them apart.
    roles = {{jambL->objectName(), "JambL"}, {jambR->objectName(), "JambR"},
             {head->objectName(), "Head"},   {sill->objectName(), "Sill"},
             {vm->objectName(), "VM"},       {transom->objectName(), "Transom"},
             {grid->objectName(), "Grid"}};
}
