// TSpeedButton: a flat-faced push button that can stay down (the bench's power
// button).
//
// Buttons with one non-zero GroupIndex under one parent form a group of which at
// most one is down (TGroupButton); with AllowAllUp a click on the down button
// lets it up. Staying down is the button's checked state; isDown() is Qt's
// "held by the mouse or Space". Event model: a user click first toggles Down by
// those rules and then runs OnClick through the user-event boundary (driven by
// Qt's clicked()), so the handler reads the new state. Code that sets Down
// changes it (and lets the group's other button up) without running any
// handler. The caption stays the same in both states; the glyph shown is
// glyphDown while the button is down (when one is given), else glyph.
#pragma once

#include "groupbutton.h"

#include <QPixmap>
#include <QString>

namespace toolkit {

class TSpeedButton : public TGroupButton {
    Q_OBJECT
    Q_PROPERTY(QString caption READ caption WRITE setCaption)
    Q_PROPERTY(bool allowAllUp READ allowAllUp WRITE setAllowAllUp)
    Q_PROPERTY(bool down READ down WRITE setDown)
    Q_PROPERTY(QPixmap glyph READ glyph WRITE setGlyph)
    Q_PROPERTY(QPixmap glyphDown READ glyphDown WRITE setGlyphDown)

public:
    explicit TSpeedButton(QWidget *parent = nullptr);

    QString caption() const { return text(); }
    void setCaption(const QString &caption) { setText(caption); }

    // A button of group 0 is a plain button that never stays down.
    void setGroupIndex(int index) override;
    bool allowAllUp() const { return allowAllUp_; }
    void setAllowAllUp(bool allow) { allowAllUp_ = allow; }

    bool down() const { return isChecked(); }
    // No handler runs. A button of group 0 never stays down, and the down button
    // of a group without AllowAllUp stays down until another one goes down.
    void setDown(bool down);

    QPixmap glyph() const { return glyph_; }
    void setGlyph(const QPixmap &glyph);
    QPixmap glyphDown() const { return glyphDown_; }
    void setGlyphDown(const QPixmap &glyph);

    QSize sizeHint() const override;

protected:
    void nextCheckState() override;
    void paintEvent(QPaintEvent *event) override;

private:
    bool allowAllUp_ = false;
    QPixmap glyph_;
    QPixmap glyphDown_;
};

} // namespace toolkit
