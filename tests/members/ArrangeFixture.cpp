/*
 * Builds the arranging tests' elevation by creating each item at a point in the view, and offers
 * free members and a flush of deferred deletes beside it. The order of creation matters: jambs get
 * their final length first, head and sill go between them, then the mullions and transom, and the
 * pane last, into a bay already closed.
 */
#include "tests/members/ArrangeFixture.h"

#include <QCoreApplication>
#include <QDomDocument>

namespace {

// Null if nothing was created or the type differs; the constructor uses the jambs at once without
// checking.
template<typename T>
T *create(ElevationView *view, const QString &type, const QString &detail, QPointF at)
{
    return qobject_cast<T *>(view->createNewItem(type, detail, at));
}

} // namespace

ArrangeFixture::ArrangeFixture(bool metric)
    : view(std::make_unique<ElevationView>())
{
    Window *w = window();
    w->setSeriesName(QStringLiteral("S100"));
    w->setMetric(metric);
    w->setJobID(7);
    w->setWindowID(QStringLiteral("W1"));
    w->setSceneRect(-1000, -1000, 4000, 4000);
    // Jambs join nothing and are made 2500 long; the user sizes them.
    jambL = create<VMullion>(view.get(), "Jamb", "JAMB-1", QPointF(0, 0));
    jambL->setLength(2000);
    jambL->emitAll();
    jambR = create<VMullion>(view.get(), "Jamb", "JAMB-1", QPointF(1900, 0));
    jambR->setLength(2000);
    jambR->emitAll();
    head = create<HMullion>(view.get(), "Head", "HEAD-1", QPointF(500, 20));
    sill = create<HMullion>(view.get(), "Sill", "SILL-1", QPointF(500, 1960));
    vm1 = create<VMullion>(view.get(), "VMullions", "VM-1", QPointF(600, 500));
    vm2 = create<VMullion>(view.get(), "VMullions", "VM-1", QPointF(1250, 500));
    // x 700 only picks the middle bay, between the mullions at 600 and 1250.
    transom = create<HMullion>(view.get(), "HMullions", "HM-1", QPointF(700, 1000));
    glass = create<Glass>(view.get(), "Glass", "GL-1", QPointF(300, 500));
    w->clearSelection(); // a drop leaves the new item red
}

ArrangeFixture::~ArrangeFixture()
{
    view.reset();
}

QList<Mullion *> ArrangeFixture::members() const
{
    return itemsOf<Mullion>(window());
}

HMullion *freeHMullion(Window *window, QPointF at, qreal length, const QString &detail)
{
    auto *m = new HMullion(nullptr, window);
    m->setComponentType(QStringLiteral("HMullion"));
    m->setDetail(detail);
    m->setPos(at);
    m->setLength(length);
    // Comes last, once position and length are set.
    m->emitAll();
    return m;
}

VMullion *freeVMullion(Window *window, QPointF at, qreal length, const QString &detail)
{
    auto *m = new VMullion(nullptr, window);
    m->setComponentType(QStringLiteral("VMullion"));
    m->setDetail(detail);
    m->setPos(at);
    m->setLength(length);
    m->emitAll();
    return m;
}

void settle()
{
    // Deletes objects waiting from deleteLater() at once, without returning to an event loop; the
    // null receiver means all objects.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
