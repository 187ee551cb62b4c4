// TRichEdit: the read-only rich-text box of the methodical instructions.
//
// It shows a rich-text (RTF) document read by rtfreader.h, wrapped to its width,
// with a vertical scroll bar that is always there. loadFromFile replaces the
// content; a file that cannot be opened raises EFOpenError "Cannot open file
// <path>", one beyond the reader's bounds "Cannot open file <path>: <why>",
// and both leave the content as it was. A long document shows its start at
// once and is laid out whole between events.
//
// Its document keeps the pages the reader gave it (rtfreader.h), also after a
// resize, where QTextEdit would lay it out on pages of no height.
//
// A loaded document opens at its start: the cursor before the first character
// and the scroll bars at their minimum, at once and again the first time the
// box is shown after the load. A box loaded while it is hidden (the bench's
// instructions group is closed when the document comes) has no layout yet, and
// on its first show QTextEdit would scroll to wherever its cursor is.
#pragma once

#include <QString>
#include <QTextEdit>

namespace toolkit {

class TRichEdit : public QTextEdit {
    Q_OBJECT

public:
    explicit TRichEdit(QWidget *parent = nullptr);

    void loadFromFile(const QString &path);
    // The content as plain text, paragraphs separated by "\n".
    QString text() const { return toPlainText(); }

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void showFromTheStart();

    bool startOnShow_ = false; // loaded while hidden: go to the start when shown
};

} // namespace toolkit
