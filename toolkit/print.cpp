/*
 * Grabs a window as a pixmap and draws it on one page of the default printer, scaled by
 * printToFitRect into the page's printable area; each failure is raised as EPrinterError.
 */
#include "print.h"

#include "errors.h"

#include <QPainter>
#include <QPixmap>
#include <QPrinter>
#include <QPrinterInfo>
#include <QWidget>

#include <cmath>

namespace toolkit {

QRect printToFitRect(QSize picture, QSize page)
{
    // 64-bit sides keep the products below from overflowing. Example: 800 × 600 on 4800 × 6800
    // needs a width of 9067 for full height, which is too wide, so the result is 4800 × 3600.
    const qint64 w = picture.width(), h = picture.height(), W = page.width(), H = page.height();
    if (w <= 0 || h <= 0)
        return QRect(0, 0, 0, 0);
    const qint64 w1 = std::llround(double(w) * double(H) / double(h));
    if (w1 < W)
        return QRect(0, 0, int(w1), int(H));
    return QRect(0, 0, int(W), int(std::llround(double(h) * double(W) / double(w))));
}

void printWindowToFit(QWidget *window)
{
    const QPrinterInfo info = QPrinterInfo::defaultPrinter();
    if (info.isNull())
        throw EPrinterError(QStringLiteral("There is no default printer currently selected"));

    const QPixmap picture = window->grab();
    QPrinter printer(info, QPrinter::HighResolution);
    printer.setDocName(QString());
    printer.setFullPage(false);
    QPainter painter;
    if (!painter.begin(&printer))
        throw EPrinterError(QStringLiteral("Printer \"%1\" refused the job").arg(info.printerName()));
    // The printable area in device pixels at the printer's resolution.
    const QRect page = printer.pageLayout().paintRectPixels(printer.resolution());
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawPixmap(printToFitRect(picture.size(), page.size()), picture);
    if (!painter.end())
        throw EPrinterError(QStringLiteral("Printer \"%1\" failed to print").arg(info.printerName()));
}

} // namespace toolkit
