#include "scene/ItemKinds.h"

#include "scene/ItemFactory.h"

void registerProgramItemKinds()
{
    // Item classes register here as they are added.
}
