// TglStaticText: a transparent static text over a page's picture (the test
// page's question number, question and answer texts).
//
// Only the text is drawn, in textColor, or in hoverColor while the mouse is
// over the control (when one is set). With wordWrap the text breaks at word
// boundaries within the width; with autoSize the control takes the size of its
// text whenever the caption or the font changes (with wordWrap only the height
// follows). It has no events.
#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

namespace toolkit {

class TglStaticText : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QString caption READ caption WRITE setCaption)
    Q_PROPERTY(QColor textColor READ textColor WRITE setTextColor)
    Q_PROPERTY(QColor hoverColor READ hoverColor WRITE setHoverColor)
    Q_PROPERTY(bool wordWrap READ wordWrap WRITE setWordWrap)
    Q_PROPERTY(bool autoSize READ autoSize WRITE setAutoSize)
    Q_PROPERTY(Qt::Alignment alignment READ alignment WRITE setAlignment)

public:
    explicit TglStaticText(QWidget *parent = nullptr);

    QString caption() const { return caption_; }
    void setCaption(const QString &caption);
    QColor textColor() const { return textColor_; }
    void setTextColor(const QColor &color);
    // An invalid colour (the default) means no hover effect.
    QColor hoverColor() const { return hoverColor_; }
    void setHoverColor(const QColor &color);
    bool wordWrap() const { return wordWrap_; }
    void setWordWrap(bool wrap);
    bool autoSize() const { return autoSize_; }
    void setAutoSize(bool autoSize);
    Qt::Alignment alignment() const { return alignment_; }
    void setAlignment(Qt::Alignment alignment);

    // The colour the text is drawn in now.
    QColor currentColor() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    int textFlags() const;
    void adjustSizeToText();

    QString caption_;
    QColor textColor_ = Qt::black;
    QColor hoverColor_;
    bool wordWrap_ = false;
    bool autoSize_ = false;
    bool hovered_ = false;
    Qt::Alignment alignment_ = Qt::AlignLeft | Qt::AlignTop;
};

} // namespace toolkit
