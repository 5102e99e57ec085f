/*
 * Ties text tags and palette names to the code that builds each item, so that the factory can work
 * from a name alone. One set of registrations gives a creator for a tag, the other gives the steps
 * for a palette entry dropped on a window. The same function hands over the callbacks for
 * captions, window properties and measurements.
 */
#include "app/ItemKinds.h"

#include "app/WindowName.h"
#include "infills/Door.h"
#include "infills/Glass.h"
#include "infills/Label.h"
#include "infills/LineItem.h"
#include "infills/NewLabel.h"
#include "infills/VMItem.h"
#include "infills/Vent.h"
#include "members/HGridLine.h"
#include "members/HMullion.h"
#include "members/MemberDrop.h"
#include "members/VGridLine.h"
#include "members/VMullion.h"
#include "scene/ItemFactory.h"
#include "scene/Window.h"

namespace {

// Item needs a constructor taking a null first argument and the window; a kind without one fails
// to compile here.
template<typename Item>
void add(const char *tag)
{
    ItemFactory::registerKind(QString::fromLatin1(tag),
                              [](Window *window) { return new Item(nullptr, window); });
}

} // namespace

void registerProgramItemKinds()
{
    add<VGridLine>("VGridLine");
    add<HGridLine>("HGridLine");
    add<HMullion>("HMullion");
    add<VMullion>("VMullion");
    add<Glass>("Glass");
    add<Door>("Door");
    add<MItem>("MItem");
    add<VMItem>("VMItem");
    add<Vent>("Vent");
    add<Label>("Label");
    add<LineItem>("LineItem");

    GridLine::setCaptionAsker(&NewLabel::ask);
    Window::setPropertiesDialog(&WindowName::editWindow);
    // The flag picks the class: true makes a VMItem, false an MItem.
    Measurement::setMaker([](Window *window, bool vertical) -> Measurement * {
        if (vertical)
            return new VMItem(nullptr, window);
        return new MItem(nullptr, window);
    });

    // What the view does with each palette entry.
    const auto drop = [](const char *name, ItemFactory::DropStep step) {
        ItemFactory::registerDropStep(QString::fromLatin1(name), std::move(step));
    };
    // A step holds a create function, an add function and an acceptance test, in that order;
    // mullions leave the second empty.
    drop("HMullion", {&MemberDrop::createHMullion, {}, &MemberDrop::acceptsMemberAt});
    drop("VMullion", {&MemberDrop::createVMullion, {}, &MemberDrop::acceptsMemberAt});
    drop("HGridLine", {&MemberDrop::createHGridLine, {}, {}});
    drop("VGridLine", {&MemberDrop::createVGridLine, {}, {}});
    // Glass fills all three slots, its lambdas giving both functions the four-argument form that
    // returns a FrameItem.
    drop("Glass", {[](Window *window, const QString &type, const QString &detail,
                      QPointF scenePos) -> FrameItem * {
                       return Glass::createInOpening(window, type, detail, scenePos);
                   },
                   [](Window *window, const QString &type, const QString &detail,
                      QPointF scenePos) -> FrameItem * {
                       return Glass::addToOpening(window, type, detail, scenePos);
                   },
                   &Glass::acceptsDropAt});
    drop("Door", {&Door::createDropped, &Door::addDropped, &Door::acceptsDoorAt});
    drop("Label", {&Label::createDropped, {}, {}});
}
