// The user-event boundary.
//
// Every event of a control (OnClick, OnChange, OnEndOfTime) runs through
// guarded(), driven by the Qt signal inside the control. The outermost run is
// the boundary: there every exception that the event raises ends it and is shown
// in the default error box. A run nested inside it (a handler that sets a
// switch's Checked or a track bar's Position, and so runs that control's event
// inside the assignment) catches nothing for good: its exception must not cross
// the Qt frame of the signal, so it is carried over that frame and raised again
// by the control's setter as soon as Qt's call returns (raiseNestedFailure). The
// outer run therefore ends at the failing assignment too, and one error box
// tells of it.
//
// A modal loop started inside a run (a message box) delivers events of its own,
// a timer's for example; ModalLevel makes them outermost runs again, each with
// its own error box.
#pragma once

#include <QString>

#include <exception>
#include <functional>

namespace toolkit {

void guarded(const std::function<void()> &event);

// After a Qt call that may have run an event nested in the current run: raises
// that event's failure here. Outside a run it does nothing (the event was the
// outermost run and has shown its failure).
void raiseNestedFailure();

// While it lives, events start outermost runs of their own.
class ModalLevel {
public:
    ModalLevel();
    ~ModalLevel();
    ModalLevel(const ModalLevel &) = delete;
    ModalLevel &operator=(const ModalLevel &) = delete;

private:
    int depth_;
    std::exception_ptr carried_;
};

// The text that the error box shows for an exception (before the full stop rule).
QString exceptionText(const std::exception_ptr &error);

} // namespace toolkit
