// TImage: a picture on a form, drawn at its natural size from the top left
// corner, or stretched to the control. JPEG pictures (the page backgrounds) are
// decoded with libjpeg (jpeg.h); others through Qt's image readers. A picture
// given by its file is decoded when it is first drawn or asked for, so that the
// pages a program does not show yet cost nothing at its start.
#pragma once

#include <QPixmap>
#include <QString>
#include <QWidget>

namespace toolkit {

class TImage : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QPixmap picture READ picture WRITE setPicture)
    Q_PROPERTY(QString pictureFile READ pictureFile WRITE setPictureFile)
    Q_PROPERTY(bool stretch READ stretch WRITE setStretch)

public:
    explicit TImage(QWidget *parent = nullptr);

    QPixmap picture() const;
    void setPicture(const QPixmap &picture);
    // A file or resource path (":/art/bg_title.jpg"); ".jpg"/".jpeg" go through libjpeg.
    QString pictureFile() const { return pictureFile_; }
    void setPictureFile(const QString &path);
    bool stretch() const { return stretch_; }
    void setStretch(bool stretch);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void decodePending() const;

    mutable QPixmap picture_;
    mutable bool pending_ = false;
    QString pictureFile_;
    bool stretch_ = false;
};

} // namespace toolkit
