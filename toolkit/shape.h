// TShape: a filled rectangle on a form, drawn with a pen and a brush (the bench
// panel behind the controls). It takes no input.
#pragma once

#include <QColor>
#include <QWidget>

namespace toolkit {

class TShape : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QColor brushColor READ brushColor WRITE setBrushColor)
    Q_PROPERTY(QColor penColor READ penColor WRITE setPenColor)
    Q_PROPERTY(int penWidth READ penWidth WRITE setPenWidth)

public:
    explicit TShape(QWidget *parent = nullptr);

    QColor brushColor() const { return brushColor_; }
    void setBrushColor(const QColor &color);
    QColor penColor() const { return penColor_; }
    void setPenColor(const QColor &color);
    // 0 draws no outline.
    int penWidth() const { return penWidth_; }
    void setPenWidth(int width);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor brushColor_ = Qt::white;
    QColor penColor_ = Qt::black;
    int penWidth_ = 1;
};

} // namespace toolkit
