#include "pagecontrol.h"

#include "guarded.h"

#include <QTabBar>

namespace toolkit {

TPageControl::TPageControl(QWidget *parent) : QTabWidget(parent)
{
    setTabPosition(QTabWidget::East);
    // Every change that does not come through setActivePageIndex is the user's:
    // a click on a tab, the keys of the tab bar or of the page control.
    connect(this, &QTabWidget::currentChanged, this, [this](int) {
        if (!byCode_ && OnChange)
            guarded(OnChange);
    });
}

void TPageControl::setActivePageIndex(int index)
{
    const bool was = byCode_;
    byCode_ = true;
    setCurrentIndex(index);
    byCode_ = was;
}

void TPageControl::selectByUser(int index)
{
    setCurrentIndex(index);
}

} // namespace toolkit
