#include "app/ItemKinds.h"

#include "infills/Door.h"
#include "infills/Glass.h"
#include "infills/Label.h"
#include "infills/LineItem.h"
#include "infills/VMItem.h"
#include "infills/Vent.h"
#include "members/HGridLine.h"
#include "members/HMullion.h"
#include "members/VGridLine.h"
#include "members/VMullion.h"
#include "scene/ItemFactory.h"

namespace {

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
}
