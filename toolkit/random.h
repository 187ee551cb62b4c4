// The random generator of the programs: a 32-bit linear congruential sequence
// with Randomize (reseed from the clock) and Random(n) (uniform, 0 to n - 1).
//
// Tests make it repeatable by replacing the seed source that Randomize uses, or
// by setting the seed directly; or they replace the sequence itself, to give a
// draw its lowest (0) or highest (2^32 - 1) value whatever its bound.
#pragma once

#include <QtGlobal>

#include <functional>

namespace toolkit {

using SeedSource = std::function<quint32()>;

void Randomize();
int Random(int bound); // 0 for a bound of 0 or less
void setRandomSeed(quint32 seed);
quint32 randomSeed();
// Replaces where Randomize takes its seed; an empty source restores the clock.
SeedSource setSeedSource(SeedSource source);

// While set, each Random takes its 32-bit value from `source` in place of the
// next value of the sequence, and maps it onto its bound as it maps the
// sequence's. An empty source restores the sequence.
using DrawSource = std::function<quint32()>;
DrawSource setDrawSource(DrawSource source);

} // namespace toolkit
