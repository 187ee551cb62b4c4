// What a text box shows where the reader looks first: the dark pixels of the
// top rows of its picture. A line of text at the top has many; an empty or a
// light top has few.
#pragma once

#include <QImage>

namespace labtest {

inline int darkPixelsAtTop(const QImage &shown, int rows)
{
    int dark = 0;
    for (int y = 0; y < rows && y < shown.height(); ++y) {
        for (int x = 0; x < shown.width(); ++x)
            dark += qGray(shown.pixel(x, y)) < 100;
    }
    return dark;
}

} // namespace labtest
