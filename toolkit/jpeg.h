// JPEG decoding with libjpeg, for the pictures that travel in the programs'
// resources. A picture that cannot be decoded gives a null image; the program
// then draws nothing in its place rather than failing.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

namespace toolkit {

QImage decodeJpeg(const QByteArray &data);
// A file or a Qt resource path.
QImage decodeJpegFile(const QString &path);

} // namespace toolkit
