/*
 * Implements the string grid as a QTableView over a flat row-major store of strings, in which row
 * 0 and column 0 are the fixed row and column. The model shows grid cell (c, r) at index (r - 1, c
 * - 1) and serves row 0 and column 0 as header text. The view's headers therefore play the fixed
 * cells, and its corner button plays cell (0, 0). Writes go straight into the store and are then
 * reported through changed, which beginUpdate and endUpdate turn into one full refresh. Widths
 * live in colWidths_ and reach the headers through applySizes.
 */
#include "stringgrid.h"

#include "errors.h"

#include <QAbstractButton>
#include <QAbstractTableModel>
#include <QHeaderView>
#include <QMouseEvent>
#include <QPainter>
#include <QPaintEvent>
#include <QPointer>
#include <QStyleOptionHeader>
#include <QStyledItemDelegate>

namespace toolkit {

// The cells of the grid, the fixed row and column included, row after row. The
// store keeps every row that RowCount ever reached.
class StringGridModel : public QAbstractTableModel {
public:
    explicit StringGridModel(QObject *parent) : QAbstractTableModel(parent) { cells.resize(std::size_t(cols) * rows); }

    int cols = 5;
    int rows = 5;
    // The number of rows the store holds. It is never fewer than rows and never shrinks, so rows
    // cut off by a smaller RowCount keep their texts and come back when it grows.
    int storedRows = 5;
    std::vector<QString> cells;
    // The depth of beginUpdate calls; while it is above 0, changed only sets dirty.
    int updating = 0;
    bool dirty = false;

    // The store is row-major: with 5 columns, cell (2, 3) is element 3 * 5 + 2 = 17. The product
    // is formed in size_t.
    QString &at(int col, int row) { return cells[std::size_t(row) * std::size_t(cols) + std::size_t(col)]; }
    const QString &at(int col, int row) const
    {
        return cells[std::size_t(row) * std::size_t(cols) + std::size_t(col)];
    }

    void ensureStored(int n)
    {
        if (n > storedRows) {
            cells.resize(std::size_t(n) * std::size_t(cols));
            storedRows = n;
        }
    }

    void setColumns(int n)
    {
        // The row stride changes with the column count, so every stored row is copied into a new
        // store that keeps the first min(n, cols) columns.
        std::vector<QString> next(std::size_t(storedRows) * std::size_t(n));
        for (int r = 0; r < storedRows; ++r)
            for (int c = 0; c < std::min(n, cols); ++c)
                next[std::size_t(r) * std::size_t(n) + std::size_t(c)] = std::move(at(c, r));
        if (n > cols) {
            // Grid columns 5 and 6 added to a 5-column grid are model columns 4 to 5. The store
            // and cols change between begin and end, inside the notice.
            beginInsertColumns(QModelIndex(), cols - 1, n - 2);
            cells = std::move(next);
            cols = n;
            endInsertColumns();
        } else if (n < cols) {
            beginRemoveColumns(QModelIndex(), n - 1, cols - 2);
            cells = std::move(next);
            cols = n;
            endRemoveColumns();
        }
    }

    void setRows(int n)
    {
        ensureStored(n);
        if (n > rows) {
            // Rows use the same offset as columns; rows removed from the view stay in the store.
            beginInsertRows(QModelIndex(), rows - 1, n - 2);
            rows = n;
            endInsertRows();
        } else if (n < rows) {
            beginRemoveRows(QModelIndex(), n - 1, rows - 2);
            rows = n;
            endRemoveRows();
        }
    }

    // Tells the view that cells of rows first..last (grid rows) changed.
    void changed(int firstRow, int lastRow, int firstCol = 0, int lastCol = -1)
    {
        if (lastCol < 0)
            lastCol = cols - 1;
        // Inside an update the notice is dropped, and dirty makes flush refresh every row once.
        if (updating > 0) {
            dirty = true;
            return;
        }
        // Row 0 is the horizontal header, so its sections from firstCol - 1 to the end are
        // refreshed; column 0 likewise lies in the vertical header.
        if (firstRow == 0)
            emit headerDataChanged(Qt::Horizontal, std::max(firstCol - 1, 0), cols - 2);
        if (firstCol == 0)
            emit headerDataChanged(Qt::Vertical, std::max(firstRow - 1, 0), std::min(lastRow, rows - 1) - 1);
        // Converts grid indices to model indices with the fixed row and column clipped off. For
        // example, changed(0, 0, 2, 2) gives r1 = -1 and sends only header notices, while a row-3
        // change in a 5-column grid covers model row 2, columns 0 to 3.
        const int r0 = std::max(firstRow, 1) - 1, r1 = std::min(lastRow, rows - 1) - 1;
        const int c0 = std::max(firstCol, 1) - 1, c1 = lastCol - 1;
        if (r0 <= r1 && c0 <= c1)
            emit dataChanged(index(r0, c0), index(r1, c1), {Qt::DisplayRole, Qt::EditRole});
    }

    void flush()
    {
        if (!dirty)
            return;
        dirty = false;
        changed(0, rows - 1);
    }

    int rowCount(const QModelIndex &parent) const override { return parent.isValid() ? 0 : rows - 1; }
    int columnCount(const QModelIndex &parent) const override { return parent.isValid() ? 0 : cols - 1; }

    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole))
            return QVariant();
        return at(index.column() + 1, index.row() + 1);
    }

    bool setData(const QModelIndex &index, const QVariant &value, int role) override
    {
        if (!index.isValid() || role != Qt::EditRole)
            return false;
        at(index.column() + 1, index.row() + 1) = value.toString();
        // Edits made in the view are reported like any other write, so inside an update they are
        // deferred too.
        changed(index.row() + 1, index.row() + 1, index.column() + 1, index.column() + 1);
        return true;
    }

    Qt::ItemFlags flags(const QModelIndex &index) const override
    {
        if (!index.isValid())
            return Qt::NoItemFlags;
        return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable;
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (role == Qt::TextAlignmentRole)
            return QVariant(Qt::AlignLeft | Qt::AlignVCenter);
        if (role != Qt::DisplayRole)
            return QVariant();
        if (orientation == Qt::Horizontal)
            return section + 1 < cols ? at(section + 1, 0) : QString();
        return section + 1 < rows ? at(0, section + 1) : QString();
    }
};

namespace {

// The default line-edit delegate, keeping track of the one editor it has open.
class GridDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // Set on each createEditor call; the QPointer turns null once that editor is destroyed.
    QPointer<QWidget> editor;

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QWidget *w = QStyledItemDelegate::createEditor(parent, option, index);
        // createEditor is const in the base class, so recording the editor needs the cast.
        const_cast<GridDelegate *>(this)->editor = w;
        return w;
    }
};

} // namespace

TStringGrid::TStringGrid(QWidget *parent) : QTableView(parent), model_(new StringGridModel(this))
{
    setModel(model_);
    setItemDelegate(new GridDelegate(this));
    // Holds one width per grid column, including column 0 (the vertical header).
    colWidths_.assign(std::size_t(model_->cols), defaultColWidth_);

    setSelectionMode(QAbstractItemView::ContiguousSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    // A click on the current cell opens its editor at the release (see
    // mouseReleaseEvent), not through Qt's SelectedClicked, which waits a
    // double-click interval and meanwhile sends typed keys to a row search.
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                    | QAbstractItemView::AnyKeyPressed);
    setTabKeyNavigation(false);
    setWordWrap(false);
    setTextElideMode(Qt::ElideNone);
    setCornerButtonEnabled(false);
    setShowGrid(true);

    for (QHeaderView *h : {horizontalHeader(), verticalHeader()}) {
        h->setSectionsClickable(false);
        h->setHighlightSections(false);
        h->setSectionResizeMode(QHeaderView::Interactive);
        h->setMinimumSectionSize(1);
        h->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    }
    // The first QAbstractButton child is taken as the corner button, which eventFilter paints as
    // cell (0, 0).
    if (auto *corner = findChild<QAbstractButton *>())
        corner->installEventFilter(this);
    // The corner shows cell (0, 0), which changed reports only through headerDataChanged, so every
    // header notice repaints it.
    connect(model_, &QAbstractItemModel::headerDataChanged, this, [this] {
        if (auto *corner = findChild<QAbstractButton *>())
            corner->update();
    });
    applySizes();
}

TStringGrid::~TStringGrid() = default;

int TStringGrid::colCount() const
{
    return model_->cols;
}

void TStringGrid::setColCount(int count)
{
    // The grid needs at least one fixed and one scrollable column.
    if (count < 2)
        throw EControlError(QStringLiteral("Fixed column count must be less than column count"));
    if (count == model_->cols)
        return;
    // Surviving columns keep their current header widths, including any the user has resized; new
    // columns get the default width.
    std::vector<int> widths(std::size_t(count), defaultColWidth_);
    for (int c = 0; c < std::min(count, model_->cols); ++c)
        widths[std::size_t(c)] = colWidth(c);
    model_->setColumns(count);
    colWidths_ = widths;
    applySizes();
}

int TStringGrid::rowCount() const
{
    return model_->rows;
}

void TStringGrid::setRowCount(int count)
{
    if (count < 2)
        throw EControlError(QStringLiteral("Fixed row count must be less than row count"));
    if (count == model_->rows)
        return;
    // The current cell is read before the model shrinks. If its row is cut off, the column stays
    // and the row becomes the last one.
    const int col = this->col();
    const int row = this->row();
    model_->setRows(count);
    if (row > count - 1)
        setCurrentCell(col, count - 1);
}

QString TStringGrid::cell(int col, int row) const
{
    // Any stored row can be read, even one beyond RowCount; anything out of range reads as an
    // empty string.
    if (col < 0 || row < 0 || col >= model_->cols || row >= model_->storedRows)
        return QString();
    return model_->at(col, row);
}

void TStringGrid::setCell(int col, int row, const QString &text)
{
    if (col < 0 || row < 0 || col >= model_->cols)
        return;
    // Writing to a row at or past RowCount grows the store and keeps the text unseen until
    // RowCount reaches that row; a negative row is ignored.
    model_->ensureStored(row + 1);
    model_->at(col, row) = text;
    if (row < model_->rows)
        model_->changed(row, row, col, col);
}

QStringList TStringGrid::rowTexts(int row) const
{
    QStringList out;
    out.reserve(model_->cols);
    for (int c = 0; c < model_->cols; ++c)
        out << cell(c, row);
    return out;
}

void TStringGrid::setRowTexts(int row, const QStringList &texts)
{
    if (row < 0)
        return;
    model_->ensureStored(row + 1);
    for (int c = 0; c < model_->cols; ++c)
        model_->at(c, row) = c < texts.size() ? texts[c] : QString();
    if (row < model_->rows)
        model_->changed(row, row);
}

void TStringGrid::copyRow(int from, int to)
{
    if (from < 0 || to < 0 || from == to)
        return;
    // Both rows are stored first, so copying from a row never written copies empty strings.
    model_->ensureStored(std::max(from, to) + 1);
    for (int c = 0; c < model_->cols; ++c)
        model_->at(c, to) = model_->at(c, from);
    if (to < model_->rows)
        model_->changed(to, to);
}

void TStringGrid::beginUpdate()
{
    ++model_->updating;
}

void TStringGrid::endUpdate()
{
    // An unmatched endUpdate is ignored, and only the outermost one refreshes the view.
    if (model_->updating > 0 && --model_->updating == 0)
        model_->flush();
}

int TStringGrid::col() const
{
    const QModelIndex i = currentIndex();
    return i.isValid() ? i.column() + 1 : 1;
}

int TStringGrid::row() const
{
    const QModelIndex i = currentIndex();
    return i.isValid() ? i.row() + 1 : 1;
}

void TStringGrid::setCurrentCell(int col, int row)
{
    // Cells in the fixed row or column, or past the grid, give an invalid index and leave the
    // current cell alone.
    const QModelIndex i = model_->index(row - 1, col - 1);
    if (i.isValid())
        setCurrentIndex(i);
}

void TStringGrid::setDefaultColWidth(int width)
{
    defaultColWidth_ = width;
    // Every column, column 0 included, takes the new default, which drops widths set one by one.
    colWidths_.assign(std::size_t(model_->cols), width);
    applySizes();
}

void TStringGrid::setDefaultRowHeight(int height)
{
    defaultRowHeight_ = height;
    fixedRowHeight_ = -1;
    applySizes();
}

// A cell's width and height do not hold the grid line behind it, a header
// section's size does: the section is one pixel larger.
int TStringGrid::colWidth(int col) const
{
    // Column 0 is the vertical header, measured by its whole width.
    if (col == 0)
        return verticalHeader()->width() - 1;
    if (col > 0 && col < model_->cols)
        return horizontalHeader()->sectionSize(col - 1) - 1;
    return -1;
}

void TStringGrid::setColWidth(int col, int width)
{
    if (col < 0 || col >= model_->cols)
        return;
    colWidths_[std::size_t(col)] = width;
    if (col == 0)
        verticalHeader()->setFixedWidth(width + 1);
    else
        horizontalHeader()->resizeSection(col - 1, width + 1);
}

int TStringGrid::rowHeightAt(int row) const
{
    if (row == 0)
        return horizontalHeader()->height() - 1;
    if (row > 0 && row < model_->rows)
        return verticalHeader()->sectionSize(row - 1) - 1;
    return -1;
}

void TStringGrid::setRowHeightAt(int row, int height)
{
    if (row == 0) {
        fixedRowHeight_ = height;
        horizontalHeader()->setFixedHeight(height + 1);
    } else if (row > 0 && row < model_->rows) {
        verticalHeader()->resizeSection(row - 1, height + 1);
    }
}

QString TStringGrid::colWidths() const
{
    QStringList parts;
    for (int c = 0; c < model_->cols; ++c)
        parts << QString::number(colWidth(c));
    return parts.join(QLatin1Char(','));
}

void TStringGrid::setColWidths(const QString &widths)
{
    // Empty entries are skipped and hold no place, so "64,,20" sets columns 0 and 1. A non-number
    // does keep its place and leaves its column unchanged.
    const QStringList parts = widths.split(QLatin1Char(','), Qt::SkipEmptyParts);
    for (int c = 0; c < parts.size() && c < model_->cols; ++c) {
        bool ok = false;
        const int w = parts[c].trimmed().toInt(&ok);
        if (ok)
            setColWidth(c, w);
    }
}

void TStringGrid::applySizes()
{
    // Rows never resized take the default height plus the grid line.
    verticalHeader()->setDefaultSectionSize(defaultRowHeight_ + 1);
    horizontalHeader()->setFixedHeight((fixedRowHeight_ >= 0 ? fixedRowHeight_ : defaultRowHeight_) + 1);
    for (int c = 0; c < model_->cols; ++c)
        setColWidth(c, colWidths_[std::size_t(c)]);
}

QWidget *TStringGrid::inplaceEditor() const
{
    auto *delegate = static_cast<GridDelegate *>(itemDelegate());
    return state() == QAbstractItemView::EditingState ? delegate->editor.data() : nullptr;
}

void TStringGrid::commitEditing()
{
    if (QWidget *editor = inplaceEditor()) {
        // Writes the editor's text through setData, then closes the editor with no hint, so no
        // other cell opens.
        commitData(editor);
        closeEditor(editor, QAbstractItemDelegate::NoHint);
    }
}

void TStringGrid::keyboardSearch(const QString &)
{
    // A typed key that opens no editor changes nothing: it never moves the
    // current cell to a row whose text starts with it.
}

void TStringGrid::mousePressEvent(QMouseEvent *event)
{
    const QModelIndex at = indexAt(event->position().toPoint());
    // A press counts only as a plain left click on the current, selected cell while no editor is
    // open.
    const bool onCurrent = event->button() == Qt::LeftButton && event->modifiers() == Qt::NoModifier
                        && state() != QAbstractItemView::EditingState && at.isValid() && at == currentIndex()
                        && selectionModel()->isSelected(at);
    pressedOnCurrent_ = onCurrent ? QPersistentModelIndex(at) : QPersistentModelIndex();
    QTableView::mousePressEvent(event);
}

void TStringGrid::mouseReleaseEvent(QMouseEvent *event)
{
    const QPersistentModelIndex pressed = pressedOnCurrent_;
    // Cleared before the base handler runs, so a press never carries over to a later release.
    pressedOnCurrent_ = QPersistentModelIndex();
    // Checked after the base handler has run, against the cell that is still current, so a drag to
    // another cell opens nothing.
    QTableView::mouseReleaseEvent(event);
    // A click on the cell that was current already opens its editor at once:
    // what is typed next goes into that cell, however soon it comes.
    if (event->button() == Qt::LeftButton && pressed.isValid() && pressed == currentIndex()
        && indexAt(event->position().toPoint()) == pressed && state() != QAbstractItemView::EditingState)
        edit(pressed);
}

bool TStringGrid::eventFilter(QObject *watched, QEvent *event)
{
    // The corner above the number column is cell (0, 0), drawn as a header.
    auto *corner = qobject_cast<QAbstractButton *>(watched);
    if (corner && event->type() == QEvent::Paint) {
        QPainter painter(corner);
        QStyleOptionHeader opt;
        opt.initFrom(corner);
        // The corner button is disabled (a click selects nothing); its caption is not.
        opt.state |= QStyle::State_Enabled;
        opt.palette.setCurrentColorGroup(QPalette::Active);
        opt.rect = corner->rect();
        opt.position = QStyleOptionHeader::OnlyOneSection;
        opt.text = cell(0, 0);
        opt.textAlignment = Qt::AlignLeft | Qt::AlignVCenter;
        opt.state |= QStyle::State_Raised | QStyle::State_Horizontal;
        style()->drawControl(QStyle::CE_Header, &opt, &painter, corner);
        // Returning true stops the button from painting itself over the header.
        return true;
    }
    return QTableView::eventFilter(watched, event);
}

} // namespace toolkit
