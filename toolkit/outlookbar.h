// TdxfOutlookBar and TdxfOutlookGroup: a side bar of groups stacked vertically,
// of which one is open at a time (the bench page's "Выполнение лабораторной
// работы" and "Методические указания").
//
// The groups are the bar's direct TdxfOutlookGroup children in the order of
// the form. The bar draws a header for each group; the headers of the open
// group and of the groups before it stand at the top, those after it at the
// bottom, and the open group's body fills the room between. A group's body is
// the group widget itself, so its children are placed in its own coordinates
// below the header. A click on a header opens that group; no event runs.
#pragma once

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

namespace toolkit {

class TdxfOutlookGroup : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QString caption READ caption WRITE setCaption)

public:
    explicit TdxfOutlookGroup(QWidget *parent = nullptr);

    QString caption() const { return caption_; }
    void setCaption(const QString &caption);

private:
    QString caption_;
};

class TdxfOutlookBar : public QWidget {
    Q_OBJECT
    Q_PROPERTY(int activeGroupIndex READ activeGroupIndex WRITE setActiveGroupIndex)
    Q_PROPERTY(int headerHeight READ headerHeight WRITE setHeaderHeight)

public:
    explicit TdxfOutlookBar(QWidget *parent = nullptr);

    QList<TdxfOutlookGroup *> groups() const;
    TdxfOutlookGroup *activeGroup() const;
    int activeGroupIndex() const { return active_; }
    void setActiveGroupIndex(int index);
    void setActiveGroup(TdxfOutlookGroup *group);

    int headerHeight() const { return headerHeight_; }
    void setHeaderHeight(int height);

    // The header of a group, as the user sees and clicks it.
    QWidget *headerOf(const TdxfOutlookGroup *group) const;

    // Opens a group as a user's click on its header does.
    void clickHeader(TdxfOutlookGroup *group);

protected:
    bool event(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void syncHeaders();
    void layoutGroups();

    struct Header {
        QPointer<TdxfOutlookGroup> group;
        QWidget *widget;
    };
    QList<Header> headers_;
    int active_ = 0;
    bool laying_ = false;
    int headerHeight_ = 22;
};

} // namespace toolkit
