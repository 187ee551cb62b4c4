// TBitBtn: a push button with a glyph beside its caption ("Печать экрана" with
// the printer, "Выход").
//
// Drawn by the platform style as a push button with the glyph as its icon. A
// user's click runs OnClick through the user-event boundary; a button of kind
// Close then closes its window (QWidget::close, which the window may refuse),
// unless OnClick failed.
#pragma once

#include "clickable.h"

#include <QPixmap>
#include <QString>

namespace toolkit {

class TBitBtn : public TClickable {
    Q_OBJECT
    Q_PROPERTY(QPixmap glyph READ glyph WRITE setGlyph)
    Q_PROPERTY(Kind kind READ kind WRITE setKind)

public:
    enum Kind { bkCustom, bkClose };
    Q_ENUM(Kind)

    explicit TBitBtn(QWidget *parent = nullptr);

    QPixmap glyph() const { return glyph_; }
    void setGlyph(const QPixmap &glyph);
    Kind kind() const { return kind_; }
    void setKind(Kind kind) { kind_ = kind; }

    QSize sizeHint() const override;

protected:
    void runClick() override;
    void paintEvent(QPaintEvent *event) override;

private:
    QPixmap glyph_;
    Kind kind_ = bkCustom;
};

} // namespace toolkit
