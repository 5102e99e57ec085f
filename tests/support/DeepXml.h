#pragma once

#include <QByteArray>

namespace FramorTest {

// `levels` elements, each inside the one before: "<x><x>…</x></x>", with `inner` in the
// innermost. Nothing for zero levels but `inner`.
QByteArray nestedElements(int levels, const QByteArray &inner = QByteArray());

} // namespace FramorTest
