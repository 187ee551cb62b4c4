// TdxfCheckBox: the flat check box with pictures of its own.
//
// It serves the bench's switches (a toggle-lever picture per state), the
// parameter boxes and the test's answer boxes. A caption longer than the room
// beside the picture is drawn in a smaller font (fittedFont). Event model: a user click flips
// Checked and runs OnClick through the user-event boundary; code that sets
// Checked to the other value runs OnClick at once, nested inside the
// assignment; the same value runs nothing. OnClick is driven by Qt's toggled().
// Boxes with one non-zero GroupIndex under one parent exclude each other:
// ticking one unticks the others (without their OnClick), and a click on the
// ticked box unticks it (TGroupButton).
#pragma once

#include "groupbutton.h"

#include <QPixmap>
#include <QString>

namespace toolkit {

class TdxfCheckBox : public TGroupButton {
    Q_OBJECT
    Q_PROPERTY(QString caption READ caption WRITE setCaption)
    Q_PROPERTY(bool checked READ checked WRITE setInitialChecked)
    Q_PROPERTY(int tag READ tag WRITE setTag)
    Q_PROPERTY(QPixmap glyphChecked READ glyphChecked WRITE setGlyphChecked)
    Q_PROPERTY(QPixmap glyphUnchecked READ glyphUnchecked WRITE setGlyphUnchecked)

public:
    explicit TdxfCheckBox(QWidget *parent = nullptr);

    QString caption() const { return text(); }
    void setCaption(const QString &caption) { setText(caption); }

    bool checked() const { return isChecked(); }
    // Runs OnClick when the value changes (nested inside the assignment).
    void setChecked(bool checked);
    // The form's initial value: no event, no exclusion.
    void setInitialChecked(bool checked) { setCheckedQuietly(checked); }

    int tag() const { return tag_; }
    void setTag(int tag) { tag_ = tag; }

    QPixmap glyphChecked() const { return glyphChecked_; }
    void setGlyphChecked(const QPixmap &glyph);
    QPixmap glyphUnchecked() const { return glyphUnchecked_; }
    void setGlyphUnchecked(const QPixmap &glyph);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int tag_ = 0;
    QPixmap glyphChecked_;
    QPixmap glyphUnchecked_;
};

} // namespace toolkit
