// The pages a document is laid out on (rtfreader.h, kLayoutPageHeight): Qt
// lays a document out unpaged only up to 8,388,607 pixels and loops for ever
// past them, and it lays tables out again at every step of a paged layout
// (up to twice as slow for a document of tables). So a document gets pages
// only where it can grow that tall.
#pragma once

#include <QtGlobal>

class QTextDocument;

namespace toolkit::rtf {

// The most that doc can be high, laid out at any width: each character on a
// line of its own, each line three times as high as the tallest font of its
// paragraph asks (a fallback font for a script may be taller), every picture
// on a line of its own, twice its spacing (the screen's resolution may scale
// it), and the padding and borders of every table row.
qreal heightAtMost(const QTextDocument &doc);

// kLayoutPageHeight where doc can be taller than Qt lays out unpaged, else -1
// (no pages).
qreal pageHeightFor(const QTextDocument &doc);

} // namespace toolkit::rtf
