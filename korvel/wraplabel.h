// TWrapLabel: a label that wraps its caption at blanks the way the form
// toolkit of the lab's programs does: each word goes on the line while it fits,
// and a blank that does not fit either begins a line of its own. So the caption
// "1)  2)  3)  4)" of a label narrower than "1) " stands as seven lines, "1)",
// an empty line, "2)", ..., and each item comes beside its answer box.
#pragma once

#include <QLabel>
#include <QStringList>

namespace korvel {

class TWrapLabel : public QLabel {
    Q_OBJECT

public:
    using QLabel::QLabel;

    // The caption's lines at the label's width.
    QStringList wrappedLines() const;

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace korvel
