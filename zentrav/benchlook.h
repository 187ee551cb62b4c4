// The bench's look, shared by its files (bench.cpp, switches.cpp): the colours
// of the two voltmeters' displays, and the way the handlers write the fixed
// Russian texts of the readings (UTF-8 source literals).
#pragma once

#include <QColor>
#include <QString>

namespace zentrav {

// A voltmeter's display: lit while it shows a reading, grey while it is off.
inline const QColor kLime{0x00, 0xFF, 0x00};
inline const QColor kGrey{0x80, 0x80, 0x80};

inline QString text(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

} // namespace zentrav
