// TdxfCheckBox: the flat check box with pictures of its own.
//
// It serves the bench's switches (a toggle-lever picture per state), the
// parameter boxes and the test's answer boxes. Event model: a user click flips
// Checked and runs OnClick through the user-event boundary; code that sets
// Checked to the other value runs OnClick at once, nested inside the
// assignment; the same value runs nothing. Boxes with one non-zero GroupIndex
// under one parent exclude each other: ticking one unticks the others (without
// their OnClick), and a click on the ticked box unticks it.
#pragma once

#include <QPixmap>
#include <QString>
#include <QWidget>

#include <functional>

namespace toolkit {

class TdxfCheckBox : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QString caption READ caption WRITE setCaption)
    Q_PROPERTY(bool checked READ checked WRITE setInitialChecked)
    Q_PROPERTY(int groupIndex READ groupIndex WRITE setGroupIndex)
    Q_PROPERTY(int tag READ tag WRITE setTag)
    Q_PROPERTY(QPixmap glyphChecked READ glyphChecked WRITE setGlyphChecked)
    Q_PROPERTY(QPixmap glyphUnchecked READ glyphUnchecked WRITE setGlyphUnchecked)

public:
    explicit TdxfCheckBox(QWidget *parent = nullptr);

    std::function<void()> OnClick;

    QString caption() const { return caption_; }
    void setCaption(const QString &caption);

    bool checked() const { return checked_; }
    // Runs OnClick when the value changes (nested inside the assignment).
    void setChecked(bool checked);
    // The form's initial value: no event, no exclusion.
    void setInitialChecked(bool checked);

    int groupIndex() const { return groupIndex_; }
    void setGroupIndex(int index) { groupIndex_ = index; }
    int tag() const { return tag_; }
    void setTag(int tag) { tag_ = tag; }

    QPixmap glyphChecked() const { return glyphChecked_; }
    void setGlyphChecked(const QPixmap &glyph);
    QPixmap glyphUnchecked() const { return glyphUnchecked_; }
    void setGlyphUnchecked(const QPixmap &glyph);

    // What a user's click does, through the user-event boundary.
    void click();

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void untickGroupSiblings();

    QString caption_;
    bool checked_ = false;
    int groupIndex_ = 0;
    int tag_ = 0;
    QPixmap glyphChecked_;
    QPixmap glyphUnchecked_;
};

} // namespace toolkit
