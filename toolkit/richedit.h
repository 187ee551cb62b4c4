// TRichEdit: the read-only rich-text box of the methodical instructions.
//
// It shows a rich-text (RTF) document read by rtfreader.h, wrapped to its width,
// with a vertical scroll bar that is always there. loadFromFile replaces the
// content; a file that cannot be opened raises EFOpenError "Cannot open file
// <path>" and leaves the content as it was.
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
};

} // namespace toolkit
