// TdxfTimer: the countdown display of the admission test (placeholder; the
// full control comes with the test).
#pragma once

#include <QWidget>

#include <functional>

namespace toolkit {

class TdxfTimer : public QWidget {
    Q_OBJECT

public:
    explicit TdxfTimer(QWidget *parent = nullptr) : QWidget(parent) {}
    std::function<void()> OnEndOfTime;
};

} // namespace toolkit
