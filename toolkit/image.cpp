/*
 * Holds a picture set directly or named by a file path. A path is decoded lazily on the first
 * paint or picture() call: JPEG names through decodeJpegFile, others through QPixmap's loader.
 * Mouse events pass through it.
 */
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
    pending_ = false;
    update();
}

void TImage::setPictureFile(const QString &path)
{
    pictureFile_ = path;
    picture_ = QPixmap();
    pending_ = true;
    update();
}

QPixmap TImage::picture() const
{
    decodePending();
    return picture_;
}

void TImage::decodePending() const
{
    if (!pending_)
        return;
    // Cleared before decoding, so a file that fails is tried once and stays a null pixmap, which
    // paints nothing.
    pending_ = false;
    const QString lower = pictureFile_.toLower();
    // The extension test ignores case, so ".JPG" also takes the JPEG decoder.
    if (lower.endsWith(QLatin1String(".jpg")) || lower.endsWith(QLatin1String(".jpeg")))
        picture_ = QPixmap::fromImage(decodeJpegFile(pictureFile_));
    else
        picture_ = QPixmap(pictureFile_);
}

void TImage::setStretch(bool stretch)
{
    stretch_ = stretch;
    update();
}

void TImage::paintEvent(QPaintEvent *)
{
    decodePending();
    if (picture_.isNull())
        return;
    QPainter p(this);
    // Stretched, the picture fills the whole rect with smooth scaling. Otherwise it is drawn at
    // its own size from the top left.
    if (stretch_) {
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawPixmap(rect(), picture_);
    } else {
        p.drawPixmap(0, 0, picture_);
    }
}

} // namespace toolkit
