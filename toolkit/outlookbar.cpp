/*
 * Implements a vertical accordion: the bar keeps one OutlookHeader widget per direct
 * TdxfOutlookGroup child and stacks the headers and the single open group's body from top to
 * bottom. layoutGroups is the only layout path; child polish and removal, resize, show, header
 * height and active-index changes all call it, and it first brings headers_ in line with the
 * current groups. A header click reaches clickHeader, which selects the group under guarded.
 * active_ may hold any value; only the layout clamps it.
 */
#include "outlookbar.h"

#include "guarded.h"

#include <QChildEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionButton>

#include <algorithm>

namespace toolkit {
namespace {

// A group's header: a flat button across the bar with the group's caption.
class OutlookHeader : public QWidget {
public:
    // The header is a child of the bar, not of the group, so hiding a closed group leaves its
    // header visible.
    OutlookHeader(TdxfOutlookBar *bar, TdxfOutlookGroup *group) : QWidget(bar), bar_(bar), group_(group)
    {
        setObjectName(group->objectName() + QStringLiteral("_header"));
        setAttribute(Qt::WA_Hover);
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void mousePressEvent(QMouseEvent *event) override
    {
        if (event->button() == Qt::LeftButton) {
            down_ = true;
            update();
        }
        event->accept();
    }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // A click counts only when the left button went down on this header and comes up inside
        // it; releasing after dragging off cancels.
        const bool armed = down_ && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
        down_ = false;
        update();
        event->accept();
        // group_ is a QPointer, so a header whose group was destroyed does nothing.
        if (armed && group_)
            bar_->clickHeader(group_);
    }
    bool event(QEvent *e) override
    {
        if (e->type() == QEvent::HoverEnter || e->type() == QEvent::HoverLeave)
            update();
        return QWidget::event(e);
    }
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        QStyleOptionButton opt;
        opt.initFrom(this);
        opt.state |= down_ ? QStyle::State_Sunken : QStyle::State_Raised;
        opt.text = group_ ? group_->caption() : QString();
        style()->drawControl(QStyle::CE_PushButtonBevel, &opt, &p, this);
        QFont f = font();
        f.setBold(true);
        p.setFont(f);
        p.setPen(palette().color(QPalette::ButtonText));
        // The caption is drawn bold over the bevel, inset 4 pixels on each side and nudged one
        // pixel down and right while pressed.
        p.drawText(rect().adjusted(4, 0, -4, 0).translated(down_ ? 1 : 0, down_ ? 1 : 0),
                   Qt::AlignCenter | Qt::TextSingleLine, opt.text);
    }

private:
    TdxfOutlookBar *bar_;
    QPointer<TdxfOutlookGroup> group_;
    bool down_ = false;
};

} // namespace

TdxfOutlookGroup::TdxfOutlookGroup(QWidget *parent) : QWidget(parent) {}

void TdxfOutlookGroup::setCaption(const QString &caption)
{
    caption_ = caption;
    if (QWidget *bar = parentWidget()) {
        if (auto *outlook = qobject_cast<TdxfOutlookBar *>(bar)) {
            if (QWidget *header = outlook->headerOf(this))
                header->update();
        }
    }
}

TdxfOutlookBar::TdxfOutlookBar(QWidget *parent) : QWidget(parent) {}

QList<TdxfOutlookGroup *> TdxfOutlookBar::groups() const
{
    return findChildren<TdxfOutlookGroup *>(QString(), Qt::FindDirectChildrenOnly);
}

TdxfOutlookGroup *TdxfOutlookBar::activeGroup() const
{
    const auto list = groups();
    // An out-of-range index gives null here, while layoutGroups still opens a clamped group.
    return active_ >= 0 && active_ < list.size() ? list[active_] : nullptr;
}

void TdxfOutlookBar::setActiveGroupIndex(int index)
{
    active_ = index;
    layoutGroups();
}

void TdxfOutlookBar::setActiveGroup(TdxfOutlookGroup *group)
{
    const int index = groups().indexOf(group);
    // A group that is not a direct child of this bar is ignored.
    if (index >= 0)
        setActiveGroupIndex(index);
}

void TdxfOutlookBar::setHeaderHeight(int height)
{
    headerHeight_ = height;
    layoutGroups();
}

QWidget *TdxfOutlookBar::headerOf(const TdxfOutlookGroup *group) const
{
    for (const Header &h : headers_) {
        if (h.group == group)
            return h.widget;
    }
    return nullptr;
}

void TdxfOutlookBar::clickHeader(TdxfOutlookGroup *group)
{
    guarded([this, group] { setActiveGroup(group); });
}

void TdxfOutlookBar::syncHeaders()
{
    const auto list = groups();
    // Runs backwards so removeAt does not skip an entry; drops headers whose group was destroyed
    // or is no longer a direct child.
    for (int i = headers_.size() - 1; i >= 0; --i) {
        if (!headers_[i].group || !list.contains(headers_[i].group.data())) {
            delete headers_[i].widget;
            headers_.removeAt(i);
        }
    }
    for (TdxfOutlookGroup *g : list) {
        if (!headerOf(g))
            headers_.append({g, new OutlookHeader(this, g)});
    }
}

void TdxfOutlookBar::layoutGroups()
{
    // Deleting a header sends ChildRemoved back here.
    if (laying_)
        return;
    laying_ = true;
    syncHeaders();
    const auto list = groups();
    const int n = list.size();
    // Example: height 300, two groups, header 22, active_ 5: open clamps to 1 and the body is 256;
    // header 0 sits at y 0, header 1 at 22, and group 1 spans 44 to 300.
    const int open = std::clamp(active_, 0, std::max(n - 1, 0));
    const int bodyHeight = std::max(0, height() - n * headerHeight_);
    int y = 0;
    for (int i = 0; i < n; ++i) {
        QWidget *header = headerOf(list[i]);
        header->setGeometry(0, y, width(), headerHeight_);
        header->show();
        // Raised so a header stays above the group widgets that share the bar.
        header->raise();
        y += headerHeight_;
        if (i == open) {
            list[i]->setGeometry(0, y, width(), bodyHeight);
            list[i]->show();
            y += bodyHeight;
        } else {
            list[i]->hide();
        }
    }
    laying_ = false;
}

bool TdxfOutlookBar::event(QEvent *event)
{
    // The form adds the groups after the bar exists; lay them out once they are whole.
    if (event->type() == QEvent::ChildPolished || event->type() == QEvent::ChildRemoved) {
        auto *child = static_cast<QChildEvent *>(event)->child();
        // Removal of any child lays out again, since a header or a group may have gone.
        if (qobject_cast<TdxfOutlookGroup *>(child) || event->type() == QEvent::ChildRemoved)
            layoutGroups();
    }
    return QWidget::event(event);
}

void TdxfOutlookBar::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layoutGroups();
}

void TdxfOutlookBar::showEvent(QShowEvent *event)
{
    layoutGroups();
    QWidget::showEvent(event);
}

} // namespace toolkit
