// TGroupButton: the checkable button of the toolkit's groups (the flat check
// box, the speed button that stays down).
//
// Buttons of one class with one non-zero GroupIndex under one parent form a
// group: when one becomes checked, by the user or by code, the others of the
// group are unchecked quietly (none of their events runs). Whether a click on
// the checked button unchecks it is each control's rule (nextCheckState), which
// is why this is not a QButtonGroup: its exclusivity keeps one button checked.
#pragma once

#include <QAbstractButton>

#include <functional>

namespace toolkit {

class TGroupButton : public QAbstractButton {
    Q_OBJECT
    Q_PROPERTY(int groupIndex READ groupIndex WRITE setGroupIndex)

public:
    std::function<void()> OnClick;

    int groupIndex() const { return groupIndex_; }
    virtual void setGroupIndex(int index) { groupIndex_ = index; }

    // A click from code: the user's click (nothing while disabled); inside a
    // run, a failure of its handler ends that run as well.
    void click();

protected:
    explicit TGroupButton(QWidget *parent);

    // Sets the state without any event and without touching the group.
    void setCheckedQuietly(bool checked);

private:
    void uncheckGroup();

    int groupIndex_ = 0;
};

} // namespace toolkit
