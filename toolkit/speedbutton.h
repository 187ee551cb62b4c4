// TSpeedButton: a flat-faced push button that can stay down (the bench's power
// button).
//
// Buttons with one non-zero GroupIndex under one parent form a group of which at
// most one is down; with AllowAllUp a click on the down button lets it up.
// Event model: a user click first toggles Down by those rules and then runs
// OnClick through the user-event boundary, so the handler reads the new state.
// Code that sets Down changes it (and lets the group's other button up) without
// running any handler. The caption stays the same in both states; the glyph
// shown is glyphDown while the button is down (when one is given), else glyph.
#pragma once

#include <QPixmap>
#include <QString>
#include <QWidget>

#include <functional>

namespace toolkit {

class TSpeedButton : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QString caption READ caption WRITE setCaption)
    Q_PROPERTY(int groupIndex READ groupIndex WRITE setGroupIndex)
    Q_PROPERTY(bool allowAllUp READ allowAllUp WRITE setAllowAllUp)
    Q_PROPERTY(bool down READ down WRITE setDown)
    Q_PROPERTY(QPixmap glyph READ glyph WRITE setGlyph)
    Q_PROPERTY(QPixmap glyphDown READ glyphDown WRITE setGlyphDown)

public:
    explicit TSpeedButton(QWidget *parent = nullptr);

    std::function<void()> OnClick;

    QString caption() const { return caption_; }
    void setCaption(const QString &caption);

    int groupIndex() const { return groupIndex_; }
    void setGroupIndex(int index);
    bool allowAllUp() const { return allowAllUp_; }
    void setAllowAllUp(bool allow);

    bool down() const { return down_; }
    // No handler runs. A button of group 0 never stays down, and the down button
    // of a group without AllowAllUp stays down until another one goes down.
    void setDown(bool down);

    QPixmap glyph() const { return glyph_; }
    void setGlyph(const QPixmap &glyph);
    QPixmap glyphDown() const { return glyphDown_; }
    void setGlyphDown(const QPixmap &glyph);

    // What a user's click does: toggle Down, then OnClick through the boundary.
    void click();

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void releaseGroupSiblings();

    QString caption_;
    int groupIndex_ = 0;
    bool allowAllUp_ = false;
    bool down_ = false;
    bool pressed_ = false; // the mouse holds the button
    QPixmap glyph_;
    QPixmap glyphDown_;
};

} // namespace toolkit
