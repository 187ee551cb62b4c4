// TStringGrid: the table of texts with one fixed header row and one fixed
// number column.
//
// Cells are addressed as the forms address them, column first: cell(col, row),
// row 0 the fixed header row, column 0 the fixed column; ColCount and RowCount
// count the fixed ones too. The texts live in the grid itself, not behind it:
// when RowCount shrinks, the rows cut off keep their texts and show them again
// when RowCount grows over them. The fixed row and column are drawn as the
// view's headers, so they stay in view while the cells scroll, and the corner
// shows cell(0, 0).
//
// The user edits a cell in place (typing, F2, a double click, a click on the
// current cell); the typed text goes into the cell when the focus leaves the
// editor, for instance to a button, or with Enter. Esc drops it. A typed
// character always starts editing the current cell, the character being the
// cell's first, however soon it follows a click: the grid has no search by
// typing that would move the current cell to another row. The user selects
// a rectangle of cells and sizes rows and columns by dragging the header lines.
// The current cell is the view's current index; when RowCount shrinks to the
// current row or below, the current row becomes the last row.
//
// A model/view table: large grids (100,000 rows) load quickly when the cells are
// set between beginUpdate() and endUpdate(), which tell the view once.
#pragma once

#include <QPersistentModelIndex>
#include <QStringList>
#include <QTableView>

#include <vector>

namespace toolkit {

class StringGridModel;

class TStringGrid : public QTableView {
    Q_OBJECT
    Q_PROPERTY(int colCount READ colCount WRITE setColCount)
    Q_PROPERTY(int rowCount READ rowCount WRITE setRowCount)
    Q_PROPERTY(int defaultColWidth READ defaultColWidth WRITE setDefaultColWidth)
    Q_PROPERTY(int defaultRowHeight READ defaultRowHeight WRITE setDefaultRowHeight)
    // The widths of columns 0, 1, ... as a list of numbers: "43,58,171".
    Q_PROPERTY(QString colWidths READ colWidths WRITE setColWidths)

public:
    explicit TStringGrid(QWidget *parent = nullptr);
    ~TStringGrid() override;

    int colCount() const;
    // Both counts hold the fixed row and column: at least 2 each.
    void setColCount(int count);
    int rowCount() const;
    void setRowCount(int count);

    QString cell(int col, int row) const;
    void setCell(int col, int row, const QString &text);
    QStringList rowTexts(int row) const;
    // Sets the row's cells from the list; cells the list does not reach become empty.
    void setRowTexts(int row, const QStringList &texts);
    // Copies every cell of row `from` into row `to`.
    void copyRow(int from, int to);

    // Cell changes between these two reach the view once, at the end. Pairs nest.
    void beginUpdate();
    void endUpdate();

    // The current cell (never in the fixed row or column).
    int col() const;
    int row() const;
    void setCurrentCell(int col, int row);

    int defaultColWidth() const { return defaultColWidth_; }
    void setDefaultColWidth(int width);
    int defaultRowHeight() const { return defaultRowHeight_; }
    void setDefaultRowHeight(int height);
    int colWidth(int col) const;
    void setColWidth(int col, int width);
    int rowHeightAt(int row) const;
    void setRowHeightAt(int row, int height);
    QString colWidths() const;
    void setColWidths(const QString &widths);

    // Puts the text of an open in-place editor into its cell and closes it.
    void commitEditing();
    // The in-place editor, while one is open.
    QWidget *inplaceEditor() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyboardSearch(const QString &search) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    friend class StringGridModel;
    void applySizes();

    StringGridModel *model_;
    std::vector<int> colWidths_;
    int defaultColWidth_ = 64;
    int defaultRowHeight_ = 24;
    int fixedRowHeight_ = -1;
    // The cell that a press of the left button found current and selected.
    QPersistentModelIndex pressedOnCurrent_;
};

} // namespace toolkit
