/*
 * Keeps one process-wide seed and two optional replacement sources in function-local statics;
 * Random draws a 32-bit value and scales it onto its bound.
 */
#include "random.h"

#include <QDateTime>

namespace toolkit {
namespace {

quint32 &seed()
{
    static quint32 s = 0;
    return s;
}

SeedSource &source()
{
    static SeedSource s;
    return s;
}

DrawSource &drawSource()
{
    static DrawSource s;
    return s;
}

} // namespace

void Randomize()
{
    seed() = source() ? source()() : static_cast<quint32>(QDateTime::currentMSecsSinceEpoch());
}

int Random(int bound)
{
    quint32 value;
    if (drawSource()) {
        value = drawSource()();
    } else {
        seed() = seed() * 0x08088405u + 1u;
        value = seed();
    }
    // The draw happens first, so even a bound of 0 or less advances the sequence.
    if (bound <= 0)
        return 0;
    // Scaling by the high 32 bits: a value of 2^31 with bound 10 gives 5, and 2^32 - 1 gives 9.
    return static_cast<int>((static_cast<quint64>(value) * static_cast<quint64>(bound)) >> 32);
}

void setRandomSeed(quint32 s)
{
    seed() = s;
}

quint32 randomSeed()
{
    return seed();
}

DrawSource setDrawSource(DrawSource s)
{
    DrawSource old = std::move(drawSource());
    drawSource() = std::move(s);
    return old;
}

SeedSource setSeedSource(SeedSource s)
{
    SeedSource old = std::move(source());
    source() = std::move(s);
    return old;
}

} // namespace toolkit
