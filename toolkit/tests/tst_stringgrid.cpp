// TStringGrid: cells addressed column first with the fixed row and column,
// texts that stay with their cells when RowCount shrinks, the current cell,
// in-place editing that reaches the cell when the focus leaves, typing right
// after a click that goes into the clicked cell, sizes.
#include "toolkit/errors.h"
#include "toolkit/stringgrid.h"

#include <QHeaderView>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWindow>
#include <QtTest>

using toolkit::TStringGrid;

namespace {

// Builds one text per column, the tag followed by the column index. For example, rowOf("a", 3)
// gives a0, a1, a2.
QStringList rowOf(const QString &tag, int cols)
{
    QStringList out;
    for (int c = 0; c < cols; ++c)
        out << tag + QString::number(c);
    return out;
}

// Types any text, Cyrillic too, as key presses with that text, each into the
// widget that has the focus then (the first key opens the in-place editor).
void typeText(const QString &text)
{
    // The focus widget is looked up again for each character, because the first key opens the
    // in-place editor and later keys must reach that editor.
    for (const QChar c : text)
        QTest::sendKeyEvent(QTest::Click, QApplication::focusWidget(), Qt::Key_unknown, QString(c), Qt::NoModifier);
}

QStringList latin(std::initializer_list<const char *> texts)
{
    QStringList out;
    for (const char *t : texts)
        out << QLatin1String(t);
    return out;
}

} // namespace

class TestStringGrid : public QObject {
    Q_OBJECT

    // A 12-column grid and a button in a shown, active window.
    struct Window {
        QWidget top;
        TStringGrid *grid = new TStringGrid(&top);
        // top owns the grid and the button as child widgets, so both are destroyed with it.
        QPushButton *button = new QPushButton(QStringLiteral("Записать"), &top);
        QStringList seenByButton;
        Window()
        {
            auto *layout = new QVBoxLayout(&top);
            layout->addWidget(grid);
            layout->addWidget(button);
            grid->setColCount(12);
            grid->setRowCount(4);
            // The slot reads row 2 the moment the button is clicked. This shows what the grid held
            // once the focus left the editor, before any later step could change it.
            QObject::connect(button, &QPushButton::clicked, button, [this] { seenByButton = grid->rowTexts(2); });
            top.resize(700, 300);
            top.show();
            // The window must be active, or setFocus() and the typed keys would reach no widget.
            top.activateWindow();
        }
    };

private slots:
    // cell() and setCell() take the column first and count the fixed row 0 and column 0. The model
    // leaves these out: 3 rows give 2 model rows and 12 columns give 11. The fixed row's texts
    // become horizontal header data and the fixed column's texts become vertical header data, so
    // cell (5,1) is model index (0,4).
    void cellsAreColumnFirstWithTheFixedOnes()
    {
        TStringGrid grid;
        grid.setColCount(12);
        grid.setRowCount(3);
        grid.setCell(0, 0, QStringLiteral("№ п/п"));
        grid.setCell(2, 0, QStringLiteral("Ф.И.О. студента"));
        grid.setCell(0, 2, QStringLiteral("2"));
        grid.setCell(5, 1, QStringLiteral("+"));
        QAbstractItemModel *m = grid.model();
        QCOMPARE(m->rowCount(), 2);
        QCOMPARE(m->columnCount(), 11);
        QCOMPARE(m->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Ф.И.О. студента"));
        QCOMPARE(m->headerData(1, Qt::Vertical).toString(), QStringLiteral("2"));
        QCOMPARE(m->index(0, 4).data().toString(), QStringLiteral("+"));
        QCOMPARE(grid.cell(0, 0), QStringLiteral("№ п/п"));
        QVERIFY(m->flags(m->index(0, 0)) & Qt::ItemIsEditable);
    }

    // Shrinking to 2 rows leaves one data row. A cell set beyond the count is still kept, and rows
    // 1–4 come back when the count grows to 6. Row 5 was never set, so it reads as 12 empty texts.
    // Model index (3,2) is grid cell (3,4), which holds "r4c3".
    void textsSurviveAShrink()
    {
        TStringGrid grid;
        grid.setColCount(12);
        grid.setRowCount(5);
        for (int r = 1; r < 5; ++r)
            grid.setRowTexts(r, rowOf(QStringLiteral("r%1c").arg(r), 12));
        grid.setRowCount(2);
        QCOMPARE(grid.model()->rowCount(), 1);
        grid.setCell(3, 3, QStringLiteral("set while cut off"));
        grid.setRowCount(6);
        QCOMPARE(grid.rowTexts(1), rowOf(QStringLiteral("r1c"), 12));
        QCOMPARE(grid.rowTexts(4), rowOf(QStringLiteral("r4c"), 12));
        QCOMPARE(grid.cell(3, 3), QStringLiteral("set while cut off"));
        QCOMPARE(grid.rowTexts(5), QStringList(12, QString()));
        QCOMPARE(grid.model()->index(3, 2).data().toString(), QStringLiteral("r4c3"));
    }

    void copyRowCopiesEveryCell()
    {
        TStringGrid grid;
        grid.setColCount(12);
        grid.setRowCount(4);
        grid.setRowTexts(1, rowOf(QStringLiteral("a"), 12));
        grid.setRowTexts(3, rowOf(QStringLiteral("b"), 12));
        grid.copyRow(1, 3);
        QCOMPARE(grid.rowTexts(3), rowOf(QStringLiteral("a"), 12));
        // A row given fewer texts than columns is padded with empty texts: one text plus 11 empty
        // ones.
        grid.setRowTexts(2, {QStringLiteral("x")});
        QCOMPARE(grid.rowTexts(2), QStringList{QStringLiteral("x")} + QStringList(11, QString()));
    }

    // A count of 1 would leave only the fixed row or the fixed column, and both assignments throw.
    void fixedRowAndColumnCannotGo()
    {
        TStringGrid grid;
        QVERIFY_THROWS_EXCEPTION(toolkit::EControlError, grid.setRowCount(1));
        QVERIFY_THROWS_EXCEPTION(toolkit::EControlError, grid.setColCount(1));
    }

    void currentCell_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("newCount");
        QTest::addColumn<int>("rowAfter");
        // With the current row 4 and 3 rows left, the current row moves to the last data row, 2. A
        // count at or above the current row leaves the current row where it was.
        QTest::newRow("shrink below the current row") << 4 << 3 << 2;
        QTest::newRow("shrink to one data row") << 3 << 2 << 1;
        QTest::newRow("shrink above the current row") << 2 << 4 << 2;
        QTest::newRow("grow") << 3 << 9 << 3;
    }
    void currentCell()
    {
        QFETCH(int, row);
        QFETCH(int, newCount);
        QFETCH(int, rowAfter);
        TStringGrid grid;
        grid.setColCount(12);
        grid.setRowCount(5);
        // A new grid's current cell is the first data cell, (1,1).
        QCOMPARE(grid.row(), 1);
        QCOMPARE(grid.col(), 1);
        grid.setCurrentCell(7, row);
        QCOMPARE(grid.row(), row);
        QCOMPARE(grid.col(), 7);
        grid.setRowCount(newCount);
        QCOMPARE(grid.row(), rowAfter);
        // Changing the row count never moves the current column.
        QCOMPARE(grid.col(), 7);
    }

    void sizes()
    {
        TStringGrid grid;
        grid.setColCount(12);
        grid.setDefaultRowHeight(24);
        // The widths round-trip as the same comma-separated text.
        grid.setColWidths(QStringLiteral("43,58,171,25,78,45,42,42,41,39,38,85"));
        QCOMPARE(grid.colWidths(), QStringLiteral("43,58,171,25,78,45,42,42,41,39,38,85"));
        // The fixed row 0 also follows the default row height, and setRowHeightAt(2, 40) changes
        // only row 2.
        QCOMPARE(grid.rowHeightAt(0), 24);
        QCOMPARE(grid.rowHeightAt(1), 24);
        grid.setRowHeightAt(2, 40);
        QCOMPARE(grid.rowHeightAt(2), 40);
        QCOMPARE(grid.rowHeightAt(1), 24);
        QCOMPARE(grid.horizontalHeader()->sectionResizeMode(0), QHeaderView::Interactive);
        QCOMPARE(grid.verticalHeader()->sectionResizeMode(0), QHeaderView::Interactive);
    }

    void userSizesAColumn()
    {
        Window w;
        w.grid->setColWidths(QStringLiteral("43,58,171"));
        QVERIFY(QTest::qWaitForWindowExposed(&w.top));
        QHeaderView *h = w.grid->horizontalHeader();
        // This is the last pixel of header section 0, which is model column 0 and grid column 1.
        // The header offers resizing at this edge.
        const int edge = h->sectionViewportPosition(0) + h->sectionSize(0) - 1;
        QTest::mousePress(h->viewport(), Qt::LeftButton, {}, QPoint(edge, 5));
        // The move event is built by hand so that it carries the held left button in its button
        // state.
        QMouseEvent move(QEvent::MouseMove, QPointF(edge + 30, 5), h->viewport()->mapToGlobal(QPointF(edge + 30, 5)),
                         Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(h->viewport(), &move);
        QTest::mouseRelease(h->viewport(), Qt::LeftButton, {}, QPoint(edge + 30, 5));
        // The 30-pixel drag widens grid column 1 from 58 to 88.
        QCOMPARE(w.grid->colWidth(1), 88);
    }

    void editReachesTheCellWhenTheFocusLeaves()
    {
        Window w;
        QVERIFY(QTest::qWaitForWindowActive(&w.top));
        w.grid->setCell(3, 2, QStringLiteral("old"));
        w.grid->setFocus();
        QTRY_VERIFY(w.grid->hasFocus());
        w.grid->setCurrentCell(3, 2);
        // The first key opens the editor on cell (3,2). The cell keeps "old" until the edit is
        // committed.
        typeText(QStringLiteral("абв"));
        QVERIFY(w.grid->inplaceEditor());
        typeText(QStringLiteral("г"));
        QCOMPARE(w.grid->cell(3, 2), QStringLiteral("old"));
        QTest::mouseClick(w.button, Qt::LeftButton);
        // The button's click slot already sees the edited text in row 2, column 3. So the commit
        // happens when the focus leaves, before the click is handled, and the editor is closed
        // afterwards.
        QCOMPARE(w.seenByButton.value(3), QStringLiteral("абвг"));
        QCOMPARE(w.grid->cell(3, 2), QStringLiteral("абвг"));
        QVERIFY(!w.grid->inplaceEditor());
    }

    void escapeDropsTheEdit()
    {
        Window w;
        QVERIFY(QTest::qWaitForWindowActive(&w.top));
        w.grid->setCell(3, 2, QStringLiteral("old"));
        w.grid->setFocus();
        QTRY_VERIFY(w.grid->hasFocus());
        w.grid->setCurrentCell(3, 2);
        typeText(QStringLiteral("new"));
        // Escape drops the edit, so the later focus change has nothing to write.
        QTest::keyClick(w.grid->inplaceEditor(), Qt::Key_Escape);
        w.button->setFocus();
        QCOMPARE(w.grid->cell(3, 2), QStringLiteral("old"));
    }

    void commitEditingFromCode()
    {
        Window w;
        QVERIFY(QTest::qWaitForWindowActive(&w.top));
        w.grid->setFocus();
        QTRY_VERIFY(w.grid->hasFocus());
        w.grid->setCurrentCell(1, 1);
        typeText(QStringLiteral("12345"));
        // commitEditing() writes the editor's text into the cell without any change of focus.
        w.grid->commitEditing();
        QCOMPARE(w.grid->cell(1, 1), QStringLiteral("12345"));
    }

    // Clicks and typing as the user's input arrives at the window, with no
    // wait between them. Rows 1 to 3 hold "a1", "b2", "c3" in column 1, so a row
    // search by typing would find "b2" or "c3" for the first key.
    void clickThenTypeAtOnce_data()
    {
        QTest::addColumn<QString>("clicks"); // "once" on the current cell, "other" cell, "double" on another
        QTest::addColumn<bool>("editorAfterClicks");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("row");        // the current row after the typing
        QTest::addColumn<QStringList>("column1");
        QTest::newRow("the current cell, its text typed over")
            << "once" << true << "bz" << 1 << latin({"bz", "b2", "c3"});
        QTest::newRow("the current cell, one key") << "once" << true << "c" << 1 << latin({"c", "b2", "c3"});
        // A click on another cell only makes it current. The first typed key opens the editor
        // there, and "cq" replaces "b2".
        QTest::newRow("another cell: it becomes current, the key opens it")
            << "other" << false << "cq" << 2 << latin({"a1", "cq", "c3"});
        // A double click on another cell opens its editor straight away, and "x" replaces "b2".
        QTest::newRow("a double click on another cell") << "double" << true << "x" << 2 << latin({"a1", "x", "c3"});
    }
    void clickThenTypeAtOnce()
    {
        QFETCH(QString, clicks);
        QFETCH(bool, editorAfterClicks);
        QFETCH(QString, typed);
        QFETCH(int, row);
        QFETCH(QStringList, column1);
        Window w;
        QVERIFY(QTest::qWaitForWindowActive(&w.top));
        for (int r = 1; r <= 3; ++r)
            w.grid->setCell(1, r, latin({"a1", "b2", "c3"}).at(r - 1));
        w.grid->setCurrentCell(1, 1);
        // Returns the centre of model row r-1, column 0 (grid column 1), in the top widget's
        // coordinates. These coordinates suit the QWindow, which gets the clicks as user input.
        const auto at = [&](int r) {
            const QRect cell = w.grid->visualRect(w.grid->model()->index(r - 1, 0));
            return w.grid->viewport()->mapTo(&w.top, cell.center());
        };
        QWindow *window = w.top.windowHandle();
        if (clicks == QLatin1String("once"))
            QTest::mouseClick(window, Qt::LeftButton, {}, at(1));
        else if (clicks == QLatin1String("other"))
            QTest::mouseClick(window, Qt::LeftButton, {}, at(2));
        else
            QTest::mouseDClick(window, Qt::LeftButton, {}, at(2));
        // Whether the editor is open is sampled right after the clicks. The keys follow with no
        // wait in between.
        const bool editorOpen = w.grid->inplaceEditor() != nullptr;
        QTest::keyClicks(nullptr, typed);
        const int rowAfterTyping = w.grid->row();
        // The button click moves the focus away, which commits any edit before the cells are read.
        QTest::mouseClick(w.button, Qt::LeftButton);
        QCOMPARE(QStringList({w.grid->cell(1, 1), w.grid->cell(1, 2), w.grid->cell(1, 3)}), column1);
        QCOMPARE(rowAfterTyping, row);
        QCOMPARE(editorOpen, editorAfterClicks);
    }

    void rangeSelection()
    {
        Window w;
        QVERIFY(QTest::qWaitForWindowExposed(&w.top));
        QAbstractItemModel *m = w.grid->model();
        const QRect a = w.grid->visualRect(m->index(0, 1));
        const QRect b = w.grid->visualRect(m->index(2, 3));
        QTest::mouseClick(w.grid->viewport(), Qt::LeftButton, {}, a.center());
        // A shift-click from model (0,1) to (2,3) selects a 3 by 3 block of 9 cells. The
        // shift-clicked cell becomes current: grid row 2+1=3 and grid column 3+1=4.
        QTest::mouseClick(w.grid->viewport(), Qt::LeftButton, Qt::ShiftModifier, b.center());
        QCOMPARE(w.grid->selectionModel()->selectedIndexes().size(), 9);
        QCOMPARE(w.grid->row(), 3);
        QCOMPARE(w.grid->col(), 4);
    }

    void largeGridInOneUpdate()
    {
        TStringGrid grid;
        grid.setColCount(12);
        grid.resize(700, 300);
        grid.show();
        QSignalSpy changes(grid.model(), &QAbstractItemModel::dataChanged);
        const int n = 100000;
        // Between beginUpdate() and endUpdate(), the 200000 setCell calls must add up to a single
        // dataChanged signal.
        grid.beginUpdate();
        grid.setRowCount(n + 1);
        for (int r = 1; r <= n; ++r) {
            grid.setCell(0, r, QString::number(r));
            grid.setCell(1, r, QString::number(100000 + r));
        }
        grid.endUpdate();
        QCOMPARE(changes.size(), 1);
        QCOMPARE(grid.model()->rowCount(), n);
        // The vertical header of the last model row, n-1, is the fixed column's text for grid row
        // n.
        QCOMPARE(grid.model()->headerData(n - 1, Qt::Vertical).toString(), QString::number(n));
        QCOMPARE(grid.cell(1, n), QString::number(100000 + n));
        grid.scrollToBottom();
        // After scrolling to the bottom, the row just above the viewport's lower edge is the last
        // model row.
        QCOMPARE(grid.rowAt(grid.viewport()->height() - 2), n - 1);
    }
};

QTEST_MAIN(TestStringGrid)
#include "tst_stringgrid.moc"
