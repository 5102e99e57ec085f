/*
 * Turns a slot signature, which must be in Qt's normalised form, into its method index, or ends
 * the program.
 */
#include "core/MethodIndex.h"

namespace MethodIndex {

int slot(const QMetaObject &type, const char *signature)
{
    const int index = type.indexOfSlot(signature);
    if (index < 0)
        qFatal("%s has no slot %s", type.className(), signature);
    return index;
}

} // namespace MethodIndex
