// The user-event boundary.
//
// A control's Qt event handler performs the user's action and then runs the
// control's event through guarded(): every exception that the event raises ends
// it there and is shown in the default error box. Nested events (a handler that
// sets Checked, a track bar moved by code) are plain calls inside the outer run,
// so a failure in them ends the outer run too. No exception crosses a Qt frame.
#pragma once

#include <QString>

#include <exception>
#include <functional>

namespace toolkit {

void guarded(const std::function<void()> &event);

// The text that the error box shows for an exception (before the full stop rule).
QString exceptionText(const std::exception_ptr &error);

} // namespace toolkit
