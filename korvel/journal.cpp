// The journal tab: "Students.DAT" as an editable table, one row per record.
//
// The grid SG1 is the working copy: entering the tab opens the journal (creating
// it when it is missing) and fills the grid, leaving the tab closes it, and only
// "Записать" and "Удалить" write the file. Column 0 holds the row number, columns
// 1 to 11 the fields, Shifr before FIO.
//
// Zentrav appends students and writes their scores and marks back while the tab
// is shown, so a write does not simply replace the file with the grid: under the
// journal's exclusive lock it reads the file as it is now and merges it with the
// grid and with the records the grid was filled from (records/journalmerge): the
// teacher's edits win on the fields the teacher changed, the file keeps every
// other field and the students that registered meanwhile, and a deleted row
// takes away the record it showed. The merged journal goes through the safe
// rewrite of records/ (the file stays the same file, no record is lost when a
// write fails) and the grid then shows it. Entering the tab first completes an
// interrupted rewrite of the journal (restorecopy.h).
#include "form1.h"
#include "restorecopy.h"

#include "ui_form1.h"

#include "records/cp1251.h"
#include "records/datafiles.h"
#include "records/journalmerge.h"
#include "records/saferewrite.h"

#include "toolkit/convert.h"
#include "toolkit/dialogs.h"
#include "toolkit/print.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <numeric>

namespace korvel {
namespace {

using records::TStudentRec;

const char *const kDeleteRow = "Вы уверены, что хотите удалить текущую запись?";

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
        // Code page 1251 to QString without a detour through UTF-8: one character a byte.
        char16_t buffer[255];
        for (std::size_t i = 0; i < bytes.size(); ++i)
            buffer[i] = records::cp1251ToUtf16(static_cast<unsigned char>(bytes[i]));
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

// Every whole record of the open file, from record 0; a file grown past any
// journal is refused before it is read.
std::vector<TStudentRec> readAll(records::RecordFile &file)
{
    std::vector<TStudentRec> all(static_cast<std::size_t>(file.recordCountWithinBound()));
    file.seek(0);
    if (!all.empty())
        all.resize(file.readMany(all.data(), all.size()));
    return all;
}

// How many leading records a and b share byte for byte.
std::size_t samePrefix(const std::vector<TStudentRec> &a, const std::vector<TStudentRec> &b)
{
    const std::size_t n = std::min(a.size(), b.size());
    std::size_t k = 0;
    while (k < n && std::memcmp(&a[k], &b[k], sizeof(TStudentRec)) == 0)
        ++k;
    return k;
}

// The bit of changedFields() that grid column c (1 to 11) shows.
unsigned fieldBitOfColumn(int c)
{
    return 1u << (c == 1 ? 1 : c == 2 ? 0 : c - 1);
}

} // namespace

void TForm1::PC1Change()
{
    if (ui_->PC1->activePageIndex() != 1) {
        LeaveJournal();
        return;
    }
    try {
        EnterJournal();
    } catch (...) {
        ShowJournalNotRead();
        throw;
    }
}

void TForm1::ShowJournalNotRead()
{
    if (StudFile.isOpen()) {
        try {
            StudFile.close();
        } catch (...) {
            // The box shows the failure that brought us here.
        }
    }
    toolkit::TStringGrid *grid = ui_->SG1;
    {
        GridUpdate update(grid);
        grid->setRowCount(2);
        grid->setRowTexts(1, QStringList());
    }
    grid->setCurrentCell(1, 1);
    FJournalBase.clear();
    FRowRecord.assign(1, records::kNewRow);
}

void TForm1::EnterJournal()
{
    StudFile.bind(records::kStudentsFile);
    if (records::fileExists(records::kStudentsFile)) {
        StudFile.openExisting(records::kStudentRecSize);
        settleInterruptedRewrite(StudFile);
        FillJournalFromFile();
    } else {
        StudFile.createOrEmpty(records::kStudentRecSize);
        ui_->SG1->setRowCount(2);
        FJournalBase.clear();
        FRowRecord.assign(1, records::kNewRow);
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
        std::vector<TStudentRec> all = readAll(StudFile);
        n = static_cast<std::int64_t>(all.size());
        if (n > 0) {
            GridUpdate update(grid);
            grid->setRowCount(int(n) + 1);
            for (std::size_t i = 0; i < all.size(); ++i)
                LoadStudentRow(int(i), all[i]);
            StudFile.seek(n - 1);
        }
        FJournalBase = std::move(all);
        // An empty journal's one data row shows no record, whatever it holds.
        FRowRecord.resize(n > 0 ? std::size_t(n) : 1);
        if (n > 0)
            std::iota(FRowRecord.begin(), FRowRecord.end(), std::int64_t(0));
        else
            FRowRecord[0] = records::kNewRow;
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
    if (!StudFile.isOpen())
        throw records::EInOutError(records::kFileNotOpen);
    toolkit::TStringGrid *grid = ui_->SG1;
    const int r = grid->row();
    FRowRecord.resize(std::size_t(grid->rowCount() - 1), records::kNewRow);
    // The records the grid holds, as loaded or written last: those that Zentrav
    // appended since are not in the grid and must not make it grow.
    const bool holdsRecords = std::any_of(FRowRecord.begin(), FRowRecord.end(), [](std::int64_t b) { return b >= 0; });
    if (holdsRecords) {
        GridUpdate update(grid);
        // A row already pending keeps its place: the grid grows by one more row
        // rather than pushing its last row out of the grid and of the file.
        grid->setRowCount(grid->rowCount() + 1);
        for (int i = grid->rowCount() - 1; i >= r + 1; --i) {
            grid->copyRow(i - 1, i);
            grid->setCell(0, i, toolkit::IntToStr(i));
        }
        FRowRecord.insert(FRowRecord.begin() + (r - 1), records::kNewRow);
    } else {
        FRowRecord[std::size_t(r - 1)] = records::kNewRow;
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
    FRowRecord.resize(rows.size(), records::kNewRow);
    WriteJournal(rows, FRowRecord);
    ui_->SG1->setCurrentCell(1, 1);
    FNewStudent = false;
}

void TForm1::WriteJournal(const std::vector<TStudentRec> &rows, const std::vector<std::int64_t> &rowBase)
{
    records::JournalMerge merged;
    {
        records::WholeFileRewrite rewrite(StudFile);
        const std::vector<TStudentRec> now = readAll(StudFile);
        merged = records::mergeJournal(FJournalBase, now, rows, rowBase);
        // For a copy that Zentrav cannot see: what to merge with should it be
        // completed after Zentrav wrote meanwhile.
        const records::ReplacedRecords replaced{now.data(), now.size(), merged.fileRecord.data()};
        rewrite.rewrite(merged.records.data(), merged.records.size(), samePrefix(merged.records, now), &replaced);
    }
    ShowMergedJournal(rows, merged);
}

void TForm1::ShowMergedJournal(const std::vector<TStudentRec> &rows, const records::JournalMerge &merged)
{
    toolkit::TStringGrid *grid = ui_->SG1;
    const std::vector<TStudentRec> &recs = merged.records;
    const std::size_t n = recs.size();
    // Rows whose record came back as the row gave it keep their cells (a text
    // longer than its field keeps showing whole); the others show the record.
    std::vector<unsigned> fromFile(n, ~0u);
    std::vector<QStringList> typed(n);
    bool anyChange = n != rows.size();
    for (std::size_t k = 0; k < n; ++k) {
        const std::int64_t g = merged.gridRow[k];
        if (g < 0)
            continue;
        fromFile[k] = records::changedFields(recs[k], rows[std::size_t(g)]);
        if (g != std::int64_t(k) || fromFile[k] != 0) {
            typed[k] = grid->rowTexts(int(g) + 1);
            anyChange = true;
        }
    }
    if (anyChange) {
        GridUpdate update(grid);
        if (n == 0) {
            grid->setRowCount(2);
            grid->setRowTexts(1, QStringList());
        } else {
            grid->setRowCount(int(n) + 1);
        }
        RowDecoder &decoder = rowDecoder();
        for (std::size_t k = 0; k < n; ++k) {
            const std::int64_t g = merged.gridRow[k];
            if (g == std::int64_t(k) && fromFile[k] == 0)
                continue;
            fillRow(grid, int(k) + 1, recs[k], decoder);
            if (g < 0)
                continue;
            for (int c = 1; c <= 11 && c < typed[k].size(); ++c)
                if ((fromFile[k] & fieldBitOfColumn(c)) == 0)
                    grid->setCell(c, int(k) + 1, typed[k].at(c));
        }
    }
    FJournalBase = recs;
    FRowRecord.resize(std::max<std::size_t>(n, 1));
    if (n > 0)
        std::iota(FRowRecord.begin(), FRowRecord.end(), std::int64_t(0));
    else
        FRowRecord[0] = records::kNewRow;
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

    if (!StudFile.isOpen())
        throw records::EInOutError(records::kFileNotOpen);
    const int r = grid->row();
    // The rows the grid holds, not the file's record count: Zentrav may have
    // appended students since, and they are not the teacher's to delete.
    const int n = grid->rowCount() - 1;
    FRowRecord.resize(std::size_t(n), records::kNewRow);
    if (n >= 2) {
        const QStringList removed = grid->rowTexts(r);
        const std::vector<std::int64_t> rowRecord = FRowRecord;
        const int col = grid->col();
        {
            GridUpdate update(grid);
            for (int i = r; i <= grid->rowCount() - 2; ++i) {
                grid->copyRow(i + 1, i);
                grid->setCell(0, i, toolkit::IntToStr(i));
            }
            grid->setRowCount(n);
        }
        FRowRecord.erase(FRowRecord.begin() + (r - 1));
        try {
            WriteJournal(JournalRows(), FRowRecord);
        } catch (...) {
            // The file keeps the record, so the grid keeps its row, in its
            // place and current: the next delete removes this student again,
            // not the one that moved up into its place.
            {
                GridUpdate update(grid);
                grid->setRowCount(n + 1);
                for (int i = n; i > r; --i) {
                    grid->copyRow(i - 1, i);
                    grid->setCell(0, i, toolkit::IntToStr(i));
                }
                grid->setRowTexts(r, removed);
            }
            FRowRecord = rowRecord;
            grid->setCurrentCell(col, r);
            throw;
        }
        grid->setCurrentCell(1, 1);
    } else {
        WriteJournal({}, {});
        if (FJournalBase.empty()) {
            grid->setRowCount(2);
            grid->setCurrentCell(1, 1);
            grid->setRowTexts(r, QStringList());
        } else {
            grid->setCurrentCell(1, 1);
        }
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
