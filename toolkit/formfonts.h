// Pixel font sizes in forms.
//
// A Designer form gives fonts in points only, but our layouts are made in
// pixels (at 96 dpi), so a form gives a widget's font height in pixels as the
// dynamic property "fontPixelSize" (an integer), next to the family, weight and
// style in its "font" property. applyFontPixelSizes() runs once after setupUi:
// it sets the pixel size of root and of every widget under it that has the
// property. Widgets without it inherit their parent's size as usual.
#pragma once

class QWidget;

namespace toolkit {

void applyFontPixelSizes(QWidget *root);

} // namespace toolkit
