#pragma once

#include <QtGlobal>

#include <cstdint>

namespace FramorTest {

// A small generator of its own (splitmix64), so that a seed gives the same numbers with every
// compiler and library.
class SeededRandom
{
public:
    explicit SeededRandom(quint64 seed = 0)
        : m_state(seed)
    {
    }

    quint64 next()
    {
        quint64 z = (m_state += 0x9e3779b97f4a7c15ULL);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
        return z ^ (z >> 31);
    }
    // 0 to n - 1 (0 when n is not positive).
    int below(int n) { return n > 0 ? int(next() % quint64(n)) : 0; }
    // lo to hi, both included.
    int between(int lo, int hi) { return lo + below(hi - lo + 1); }
    bool chance(int percent) { return below(100) < percent; }
    // 0 <= x < 1.
    double unit() { return double(next() >> 11) / double(1ULL << 53); }

    template<typename List>
    const auto &pick(const List &list)
    {
        return list.at(below(int(list.size())));
    }

private:
    quint64 m_state;
};

} // namespace FramorTest
