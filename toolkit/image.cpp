#include "image.h"

#include "jpeg.h"

#include <QPainter>

namespace toolkit {

TImage::TImage(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void TImage::setPicture(const QPixmap &picture)
{
    picture_ = picture;
    update();
}

void TImage::setPictureFile(const QString &path)
{
    pictureFile_ = path;
    const QString lower = path.toLower();
    if (lower.endsWith(QLatin1String(".jpg")) || lower.endsWith(QLatin1String(".jpeg")))
        picture_ = QPixmap::fromImage(decodeJpegFile(path));
    else
        picture_ = QPixmap(path);
    update();
}

void TImage::setStretch(bool stretch)
{
    stretch_ = stretch;
    update();
}

void TImage::paintEvent(QPaintEvent *)
{
    if (picture_.isNull())
        return;
    QPainter p(this);
    if (stretch_) {
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawPixmap(rect(), picture_);
    } else {
        p.drawPixmap(0, 0, picture_);
    }
}

} // namespace toolkit
