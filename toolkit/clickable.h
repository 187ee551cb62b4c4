// TClickable: the push button that the toolkit's buttons share (the oval colour
// button, the flat speed button, the button with a glyph), a QAbstractButton:
// press and release, Space, focus and accessibility are Qt's; Enter also clicks
// a focused button, as the programs' buttons do.
//
// Qt's clicked() runs the button's click through the user-event boundary
// (guarded.h): OnClick, unless a control adds to it (runClick). The caption is
// the button's text. Painting is each control's own; it reads isDown() and
// underMouse().
#pragma once

#include <QAbstractButton>

#include <functional>

namespace toolkit {

class TClickable : public QAbstractButton {
    Q_OBJECT
    Q_PROPERTY(int tag READ tag WRITE setTag)
    Q_PROPERTY(QString caption READ caption WRITE setCaption)

public:
    explicit TClickable(QWidget *parent = nullptr);

    std::function<void()> OnClick;

    QString caption() const { return text(); }
    void setCaption(const QString &caption) { setText(caption); }

    int tag() const { return tag_; }
    void setTag(int tag) { tag_ = tag; }

    // A click from code: the user's click (nothing while disabled); inside a
    // run, a failure of its handler ends that run as well.
    void click();

protected:
    virtual void runClick();
    void keyPressEvent(QKeyEvent *event) override;

private:
    int tag_ = 0;
};

} // namespace toolkit
