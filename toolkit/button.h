// TButton: the platform's push button with an OnClick event (Korvel's buttons).
//
// Drawn and driven by Qt's QPushButton (default and auto-default buttons take
// Enter as Qt's do); Qt's clicked() runs OnClick through the user-event
// boundary (guarded.h), as every button of the toolkit does.
#pragma once

#include <QPushButton>

#include <functional>

namespace toolkit {

class TButton : public QPushButton {
    Q_OBJECT

public:
    explicit TButton(QWidget *parent = nullptr);

    std::function<void()> OnClick;

    // A click from code: the user's click (nothing while disabled); inside a
    // run, a failure of its handler ends that run as well.
    void click();
};

} // namespace toolkit
