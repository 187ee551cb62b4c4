// TdxfColorButton: the oval colour button of Zentrav's pages ("Далее...",
// "Регистрация", "Закрыть").
//
// An oval filled with the button's colour, a darker rim, the caption centred in
// the control's font (smaller where it would come near the rim or the focus
// ring); it lightens under the mouse and sinks while pressed. A user's click
// runs OnClick through the user-event boundary (TClickable).
#pragma once

#include "clickable.h"

#include <QColor>
#include <QFont>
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
    // The raised oval, and the caption's ink as it is drawn in it: the control's
    // font, made smaller where needed to keep the ink a margin inside the ellipse.
    QRectF ovalRect() const;
    QFont captionFont(const QRectF &oval) const;
    QRectF captionInk(const QFont &font, const QRectF &oval) const;

    QColor color_ = Qt::white;
    QColor textColor_ = Qt::black;
};

} // namespace toolkit
