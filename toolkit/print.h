// Printing a window's image on the default printer, as one page, without a
// print dialog: the picture keeps its proportions and fills the page's
// printable width or height, drawn from the top left corner.
#pragma once

#include <QRect>
#include <QSize>

class QWidget;

namespace toolkit {

// The target rectangle of a w × h picture on a W × H printable page.
QRect printToFitRect(QSize picture, QSize page);

// Prints the client area of window (what it shows now) on the default printer.
// Raises EPrinterError "There is no default printer currently selected" when
// none is set, and the printer's own error when it fails.
void printWindowToFit(QWidget *window);

} // namespace toolkit
