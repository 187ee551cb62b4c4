// TPageControl: the page control with its tabs on the right side.
//
// OnChange runs only for a change of page made by the user (a click on a tab,
// Ctrl+Tab and the like), through the user-event boundary, after the new page is
// shown. Code selects a page with setActivePageIndex, which runs nothing.
// When the tabs do not all fit along the side, their padding gives way first, so
// that every caption stays whole.
#pragma once

#include <QTabWidget>

#include <functional>

namespace toolkit {

class TPageControl : public QTabWidget {
    Q_OBJECT

public:
    explicit TPageControl(QWidget *parent = nullptr);

    std::function<void()> OnChange;

    int activePageIndex() const { return currentIndex(); }
    // Selects a page from code: OnChange does not run.
    void setActivePageIndex(int index);

    // What a user's choice of the tab `index` does: the page changes and OnChange runs.
    void selectByUser(int index);

private:
    bool byCode_ = false;
};

} // namespace toolkit
