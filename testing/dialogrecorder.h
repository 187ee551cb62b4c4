// A dialog responder for tests: records every box the program asks for and
// answers it, from a queue of answers or with the box's first button.
#pragma once

#include "toolkit/dialogs.h"

#include <QList>
#include <QQueue>

#include <functional>

namespace labtest {

class DialogRecorder {
public:
    DialogRecorder()
    {
        old_ = toolkit::setDialogResponder([this](const toolkit::DialogRequest &r) {
            requests.append(r);
            if (onDialog)
                onDialog(r);
            if (!answers.isEmpty())
                return answers.dequeue();
            return r.buttons.isEmpty() ? toolkit::DialogButton::Ok : r.buttons.front();
        });
    }
    ~DialogRecorder() { toolkit::setDialogResponder(std::move(old_)); }
    DialogRecorder(const DialogRecorder &) = delete;
    DialogRecorder &operator=(const DialogRecorder &) = delete;

    QStringList texts() const
    {
        QStringList out;
        for (const auto &r : requests)
            out << r.text;
        return out;
    }

    QList<toolkit::DialogRequest> requests;
    QQueue<toolkit::DialogButton> answers;
    // Runs while the box is "shown": a test can look at the state behind a modal box.
    std::function<void(const toolkit::DialogRequest &)> onDialog;

private:
    toolkit::DialogResponder old_;
};

} // namespace labtest
