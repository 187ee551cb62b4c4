#include "pagecontrol.h"

#include "guarded.h"

#include <QStyleOptionTab>
#include <QStylePainter>
#include <QTabBar>

namespace toolkit {
namespace {

// Tabs whose padding gives way when they do not all fit along the page
// control's side, so every caption stays whole as long as the captions fit.
// The captions are drawn here, with the little padding that such a tab has.
class FittingTabBar : public QTabBar {
public:
    using QTabBar::QTabBar;

protected:
    bool vertical() const
    {
        return shape() == RoundedEast || shape() == RoundedWest || shape() == TriangularEast
            || shape() == TriangularWest;
    }

    void paintEvent(QPaintEvent *) override
    {
        QStylePainter painter(this);
        for (int i = 0; i < count(); ++i) {
            QStyleOptionTab opt;
            initStyleOption(&opt, i);
            painter.drawControl(QStyle::CE_TabBarTabShape, opt);
            QRect r = opt.rect;
            painter.save();
            if (vertical()) {
                const bool east = shape() == RoundedEast || shape() == TriangularEast;
                painter.translate(east ? r.right() + 1 : r.left(), east ? r.top() : r.bottom() + 1);
                painter.rotate(east ? 90 : -90);
                r = QRect(0, 0, r.height(), r.width());
            } else {
                painter.translate(r.topLeft());
                r = QRect(QPoint(0, 0), r.size());
            }
            painter.setPen(opt.palette.color(isTabEnabled(i) ? QPalette::Active : QPalette::Disabled,
                                             QPalette::WindowText));
            painter.drawText(r, Qt::AlignCenter | Qt::TextShowMnemonic, opt.text);
            painter.restore();
        }
    }

    QSize tabSizeHint(int index) const override
    {
        QSize hint = QTabBar::tabSizeHint(index);
        const QWidget *owner = parentWidget();
        if (!owner)
            return hint;
        const bool vertical = this->vertical();
        const auto along = [vertical](QSize s) { return vertical ? s.height() : s.width(); };
        int total = 0;
        for (int i = 0; i < count(); ++i)
            total += along(QTabBar::tabSizeHint(i));
        const int room = vertical ? owner->height() : owner->width();
        if (total <= room || count() == 0)
            return hint;
        const int excess = (total - room + count() - 1) / count();
        const int least = fontMetrics().horizontalAdvance(tabText(index)) + 6;
        const int length = std::max(least, along(hint) - excess);
        if (vertical)
            hint.setHeight(length);
        else
            hint.setWidth(length);
        return hint;
    }
};

} // namespace

TPageControl::TPageControl(QWidget *parent) : QTabWidget(parent)
{
    setTabBar(new FittingTabBar(this));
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
