// TglSpeedButton: the flat button of the test page ("OK").
//
// Transparent over the page's picture: only its caption shows, in textColor;
// under the mouse a light frame rises around it and the caption takes
// hoverColor (when set); pressed, the frame sinks. It takes no focus from the
// answer boxes, as a speed button does. A user's click runs OnClick through the
// user-event boundary (TClickable).
#pragma once

#include "clickable.h"

#include <QColor>
#include <QString>

namespace toolkit {

class TglSpeedButton : public TClickable {
    Q_OBJECT
    Q_PROPERTY(QColor textColor READ textColor WRITE setTextColor)
    Q_PROPERTY(QColor hoverColor READ hoverColor WRITE setHoverColor)

public:
    explicit TglSpeedButton(QWidget *parent = nullptr);

    QColor textColor() const { return textColor_; }
    void setTextColor(const QColor &color);
    QColor hoverColor() const { return hoverColor_; }
    void setHoverColor(const QColor &color);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor textColor_ = Qt::black;
    QColor hoverColor_;
};

} // namespace toolkit
