// Pixel font sizes in forms.
//
// A Designer form gives fonts in points only, but our layouts are made in
// pixels (at 96 dpi), so a form gives a widget's font height in pixels as the
// dynamic property "fontPixelSize" (an integer), next to the family, weight and
// style in its "font" property. applyFontPixelSizes() runs once after setupUi:
// it sets the pixel size of root and of every widget under it that has the
// property. Widgets without it inherit their parent's size as usual.
//
// It also takes note of root's font family, the forms' family: the message
// boxes (dialogs.h) are windows of their own, which inherit no font from the
// forms, and take it from here.
//
// fittedFont() is how a control fits a caption that our fonts make wider than
// its place: the font shrinks, the control keeps its place and size.
#pragma once

#include <QFont>
#include <QString>

#include <functional>

class QWidget;

namespace toolkit {

void applyFontPixelSizes(QWidget *root);

// The family of the last form set up by applyFontPixelSizes; empty before.
QString formFontFamily();
// Returns the previous family.
QString setFormFontFamily(const QString &family);

// font itself when `fits` holds for it, else the largest smaller pixel size of
// it for which it holds, but none below kSmallestCaptionPixels.
constexpr int kSmallestCaptionPixels = 6;
QFont fittedFont(const QFont &font, const std::function<bool(const QFont &)> &fits);

} // namespace toolkit
