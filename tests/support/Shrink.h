#pragma once

#include <QList>

#include <algorithm>

namespace FramorTest {

// The fewest of `steps` (in their order) for which `fails` still holds, by delta debugging:
// halves, then quarters and so on of the list are taken out while the rest still fails, until
// no single step can go. `fails` gets the steps to replay from the start.
template<typename Step, typename Fails>
QList<Step> shrink(QList<Step> steps, Fails fails)
{
    int parts = 2;
    while (steps.size() >= 2) {
        const int size = int(steps.size());
        const int chunk = (size + parts - 1) / parts;
        bool smaller = false;
        for (int start = 0; start < size && !smaller; start += chunk) {
            QList<Step> rest = steps.mid(0, start) + steps.mid(start + chunk);
            if (fails(rest)) {
                steps = rest;
                parts = std::max(parts - 1, 2);
                smaller = true;
            }
        }
        if (smaller)
            continue;
        if (parts >= size)
            break;
        parts = std::min(size, parts * 2);
    }
    return steps;
}

} // namespace FramorTest
