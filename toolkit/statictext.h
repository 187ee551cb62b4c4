// TStaticText: a one-line text on a form with an optional background colour and
// an optional sunken border (the bench's voltmeters, the controls' titles).
//
// Caption and Color are plain properties: setting them redraws the control and
// runs nothing. An invalid colour leaves the background to the parent.
#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

namespace toolkit {

class TStaticText : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QString caption READ caption WRITE setCaption)
    Q_PROPERTY(QColor color READ color WRITE setColor)
    Q_PROPERTY(bool sunken READ sunken WRITE setSunken)
    Q_PROPERTY(Qt::Alignment alignment READ alignment WRITE setAlignment)

public:
    explicit TStaticText(QWidget *parent = nullptr);

    QString caption() const { return caption_; }
    void setCaption(const QString &caption);

    QColor color() const { return color_; }
    void setColor(const QColor &color);

    bool sunken() const { return sunken_; }
    void setSunken(bool sunken);

    Qt::Alignment alignment() const { return alignment_; }
    void setAlignment(Qt::Alignment alignment);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString caption_;
    QColor color_;
    bool sunken_ = false;
    Qt::Alignment alignment_ = Qt::AlignLeft | Qt::AlignTop;
};

} // namespace toolkit
