/*
 * Builds nested XML by repetition, without recursion of its own, whatever the depth.
 */
#include "tests/support/DeepXml.h"

namespace FramorTest {

QByteArray nestedElements(int levels, const QByteArray &inner)
{
    return QByteArray("<x>").repeated(levels) + inner + QByteArray("</x>").repeated(levels);
}

} // namespace FramorTest
