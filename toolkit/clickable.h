// TClickable: the press-and-release behaviour that the toolkit's buttons share
// (the oval colour button, the flat speed button, the button with a glyph).
//
// A left press arms the button, a release over it clicks; Space (press and
// release) and Enter click a focused button. A click runs clicked() through the
// user-event boundary; clicked() runs OnClick unless a control adds to it.
// Painting is each control's own; it reads isDown() and isHovered().
#pragma once

#include <QWidget>

#include <functional>

namespace toolkit {

class TClickable : public QWidget {
    Q_OBJECT
    Q_PROPERTY(int tag READ tag WRITE setTag)

public:
    explicit TClickable(QWidget *parent = nullptr);

    std::function<void()> OnClick;

    // What a user's click does (nothing while the control is disabled).
    void click();

    int tag() const { return tag_; }
    void setTag(int tag) { tag_ = tag; }

protected:
    virtual void clicked();
    bool isDown() const { return down_; }
    bool isHovered() const { return hovered_; }

    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void changeEvent(QEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    void setDown(bool down);

    bool down_ = false;
    bool hovered_ = false;
    bool spaceDown_ = false;
    int tag_ = 0;
};

} // namespace toolkit
