// The journal tab: "Students.DAT" as an editable table, one row per record.
//
// The grid SG1 is the working copy: entering the tab opens the journal (creating
// it when it is missing) and fills the grid, leaving the tab closes it, and only
// "Записать" and "Удалить" write the file. Column 0 holds the row number, columns
// 1 to 11 the fields, Shifr before FIO. Both writes replace the whole journal
// through the safe rewrite of records/ under the journal's exclusive lock: the
// file stays the same file (Zentrav keeps it open), no record is lost when a
// write fails, and a Zentrav write-back waits for the rewrite and then finds its
// student again by the code. Entering the tab first offers back the copy of an
// interrupted rewrite of the journal.
#include "form1.h"
#include "restorecopy.h"

#include "ui_form1.h"

#include "records/datafiles.h"
#include "records/saferewrite.h"

#include "toolkit/convert.h"
#include "toolkit/dialogs.h"
#include "toolkit/print.h"

#include <array>

namespace korvel {
namespace {

using records::TStudentRec;

const char *const kDeleteRow = "Вы уверены, что хотите удалить текущую запись?";

// Code page 1251 to QString without a detour: one character a byte.
const std::array<char16_t, 256> &cp1251Table()
{
    static const std::array<char16_t, 256> table = [] {
        std::array<char16_t, 256> t {};
        for (int b = 0; b < 256; ++b) {
            const char byte = static_cast<char>(b);
            const QString s = QString::fromStdString(records::cp1251ToUtf8(std::string_view(&byte, 1)));
            t[std::size_t(b)] = s.isEmpty() ? u'?' : s.at(0).unicode();
        }
        return t;
    }();
    return table;
}

// A field's text as the grid shows it; the same bytes as the row before (the
// journal's words, the marks) share that row's text.
class FieldDecoder {
public:
    template <std::size_t N>
    const QString &operator()(const records::ShortString<N> &field)
    {
        const std::string_view bytes = field.bytes();
        if (valid_ && bytes == std::string_view(last_, lastSize_))
            return text_;
        const auto &table = cp1251Table();
        char16_t buffer[255];
        for (std::size_t i = 0; i < bytes.size(); ++i)
            buffer[i] = table[static_cast<unsigned char>(bytes[i])];
        text_ = QString(reinterpret_cast<const QChar *>(buffer), qsizetype(bytes.size()));
        std::copy(bytes.begin(), bytes.end(), last_);
        lastSize_ = bytes.size();
        valid_ = true;
        return text_;
    }

private:
    char last_[255];
    std::size_t lastSize_ = 0;
    bool valid_ = false;
    QString text_;
};

struct RowDecoder {
    std::array<FieldDecoder, 11> column;
};

RowDecoder &rowDecoder()
{
    static RowDecoder d;
    return d;
}

void fillRow(toolkit::TStringGrid *grid, int row, const TStudentRec &rec, RowDecoder &d)
{
    grid->setCell(0, row, toolkit::IntToStr(row));
    grid->setCell(1, row, d.column[0](rec.Shifr));
    grid->setCell(2, row, d.column[1](rec.FIO));
    grid->setCell(3, row, d.column[2](rec.Score));
    grid->setCell(4, row, d.column[3](rec.Result));
    for (int m = 1; m <= 6; ++m)
        grid->setCell(4 + m, row, d.column[std::size_t(3 + m)](rec.mark(m)));
    grid->setCell(11, row, d.column[10](rec.Done));
}

// Holds the grid's view of its cells back until the whole change is made.
class GridUpdate {
public:
    explicit GridUpdate(toolkit::TStringGrid *grid) : grid_(grid) { grid_->beginUpdate(); }
    ~GridUpdate() { grid_->endUpdate(); }
    GridUpdate(const GridUpdate &) = delete;
    GridUpdate &operator=(const GridUpdate &) = delete;

private:
    toolkit::TStringGrid *grid_;
};

} // namespace

void TForm1::PC1Change()
{
    if (ui_->PC1->activePageIndex() == 1)
        EnterJournal();
    else
        LeaveJournal();
}

void TForm1::EnterJournal()
{
    StudFile.bind(records::kStudentsFile);
    if (records::fileExists(records::kStudentsFile)) {
        StudFile.openExisting(records::kStudentRecSize);
        offerLeftoverCopy(StudFile);
        FillJournalFromFile();
    } else {
        StudFile.createOrEmpty(records::kStudentRecSize);
        ui_->SG1->setRowCount(2);
        FNewStudent = true;
    }
}

void TForm1::FillJournalFromFile()
{
    toolkit::TStringGrid *grid = ui_->SG1;
    std::int64_t n;
    {
        // One read of the whole journal under the shared lock: a Zentrav
        // write-back is never seen half done.
        records::FileLock lock(StudFile, records::LockKind::Shared);
        n = StudFile.recordCount();
        if (n > 0) {
            std::vector<TStudentRec> all(static_cast<std::size_t>(n));
            StudFile.seek(0);
            all.resize(StudFile.readMany(all.data(), all.size()));
            n = static_cast<std::int64_t>(all.size());
            GridUpdate update(grid);
            grid->setRowCount(int(n) + 1);
            for (std::size_t i = 0; i < all.size(); ++i)
                LoadStudentRow(int(i), all[i]);
            StudFile.seek(n - 1);
        }
    }
    if (n > 0) {
        grid->setCurrentCell(1, 1);
        FNewStudent = false;
    }
    grid->setRowCount(n > 0 ? int(n) + 1 : 2);
}

void TForm1::LeaveJournal()
{
    StudFile.close();
}

void TForm1::LoadStudentRow(int Index, const TStudentRec &rec)
{
    StudRec = rec;
    fillRow(ui_->SG1, Index + 1, StudRec, rowDecoder());
}

void TForm1::RowToStudent(int Row)
{
    const toolkit::TStringGrid *grid = ui_->SG1;
    const auto cell = [&](int col) { return grid->cell(col, Row).toStdString(); };
    StudRec.Shifr.setText(cell(1));
    StudRec.FIO.setText(cell(2));
    StudRec.Score.setText(cell(3));
    StudRec.Result.setText(cell(4));
    for (int m = 1; m <= 6; ++m)
        StudRec.mark(m).setText(cell(4 + m));
    StudRec.Done.setText(cell(11));
}

std::vector<TStudentRec> TForm1::JournalRows()
{
    std::vector<TStudentRec> rows;
    rows.reserve(std::size_t(ui_->SG1->rowCount() - 1));
    for (int k = 1; k < ui_->SG1->rowCount(); ++k) {
        RowToStudent(k);
        rows.push_back(StudRec);
    }
    return rows;
}

void TForm1::btnNew1Click()
{
    NewStudentRow();
}

void TForm1::btnUpdate1Click()
{
    SaveJournal();
}

void TForm1::btnDelete1Click()
{
    DeleteStudentRow();
}

void TForm1::NewStudentRow()
{
    InsertBlankStudentRow();
    FNewStudent = true;
}

void TForm1::InsertBlankStudentRow()
{
    toolkit::TStringGrid *grid = ui_->SG1;
    const int r = grid->row();
    const std::int64_t n = StudFile.recordCount();
    if (n > 0) {
        GridUpdate update(grid);
        // A row already pending keeps its place: the grid grows by one more row
        // rather than pushing its last row out of the grid and of the file.
        grid->setRowCount(FNewStudent ? grid->rowCount() + 1 : int(n) + 2);
        for (int i = grid->rowCount() - 1; i >= r + 1; --i) {
            grid->copyRow(i - 1, i);
            grid->setCell(0, i, toolkit::IntToStr(i));
        }
    }
    QStringList blank{toolkit::IntToStr(r), QString(), QString(), QString::fromUtf8(records::words::kNewScore),
                      QString::fromUtf8(records::words::kNotCredited)};
    for (int m = 1; m <= 6; ++m)
        blank << QString::fromUtf8(records::words::kMarkOpen);
    blank << QString();
    grid->setRowTexts(r, blank);
}

void TForm1::SaveJournal()
{
    if (!StudFile.isOpen())
        throw records::EInOutError(records::kFileNotOpen);
    const std::vector<TStudentRec> rows = JournalRows();
    records::rewriteWholeFile(StudFile, rows.data(), rows.size());
    ui_->SG1->setCurrentCell(1, 1);
    FNewStudent = false;
}

void TForm1::DeleteStudentRow()
{
    if (toolkit::confirm(QString::fromUtf8(kDeleteRow)) == toolkit::DialogButton::No)
        return;

    toolkit::TStringGrid *grid = ui_->SG1;
    if (FNewStudent) {
        // The pending row and every edit since the last load or write are dropped.
        FillJournalFromFile();
        FNewStudent = false;
        return;
    }

    const int r = grid->row();
    const std::int64_t n = StudFile.recordCount();
    if (n >= 2) {
        {
            GridUpdate update(grid);
            for (int i = r; i <= grid->rowCount() - 2; ++i) {
                grid->copyRow(i + 1, i);
                grid->setCell(0, i, toolkit::IntToStr(i));
            }
            grid->setRowCount(int(n));
        }
        const std::vector<TStudentRec> rows = JournalRows();
        records::rewriteWholeFile(StudFile, rows.data(), rows.size());
        grid->setCurrentCell(1, 1);
    } else {
        records::rewriteWholeFile(StudFile, nullptr, 0);
        grid->setRowCount(2);
        grid->setCurrentCell(1, 1);
        grid->setRowTexts(r, QStringList());
    }
}

void TForm1::SetJournalButtonsVisible(bool visible)
{
    for (QWidget *w : {static_cast<QWidget *>(ui_->btnNew1), static_cast<QWidget *>(ui_->btnUpdate1),
                       static_cast<QWidget *>(ui_->btnDelete1), static_cast<QWidget *>(ui_->Button1)})
        w->setVisible(visible);
}

void TForm1::Button1Click()
{
    SetJournalButtonsVisible(false);
    try {
        toolkit::printWindowToFit(this);
    } catch (...) {
        SetJournalButtonsVisible(true);
        throw;
    }
    SetJournalButtonsVisible(true);
}

} // namespace korvel
