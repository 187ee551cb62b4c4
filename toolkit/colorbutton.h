// TdxfColorButton: the oval colour button of Zentrav's pages ("Далее...",
// "Регистрация", "Закрыть").
//
// An oval filled with the button's colour, a darker rim, the caption centred in
// the control's font; it lightens under the mouse and sinks while pressed. A
// user's click runs OnClick through the user-event boundary (TClickable).
#pragma once

#include "clickable.h"

#include <QColor>
#include <QRectF>
#include <QString>

namespace toolkit {

class TdxfColorButton : public TClickable {
    Q_OBJECT
    Q_PROPERTY(QColor color READ color WRITE setColor)
    Q_PROPERTY(QColor textColor READ textColor WRITE setTextColor)

public:
    explicit TdxfColorButton(QWidget *parent = nullptr);

    QColor color() const { return color_; }
    void setColor(const QColor &color);
    QColor textColor() const { return textColor_; }
    void setTextColor(const QColor &color);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QRectF ovalRect() const; // the raised oval

    QColor color_ = Qt::white;
    QColor textColor_ = Qt::black;
};

} // namespace toolkit
