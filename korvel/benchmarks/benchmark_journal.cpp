// Entering the journal tab with 10,000 and 100,000 records (opening the file,
// reading it, filling the grid, and the first paint), against the floor of
// reading and decoding the same records with records/ in the same run.
//
// "Записать" on a 10,000-record journal, which merges the grid with the file
// as it stands, against the floor of the plain rewrite of the same rows (the
// grid's rows through RowToStudent, then the safe rewrite of them all), with
// nothing changed in the file since, and with a Zentrav write-back and a
// registration since.
#include "korvel/form1.h"
#include "korvel/tests/korvelcontrols.h"
#include "records/datafiles.h"
#include "records/recordfile.h"
#include "records/records.h"
#include "records/saferewrite.h"
#include "records/studentjournal.h"
#include "testing/besttime.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

using labtest::bestOf;
using labtest::Clock;
using records::TStudentRec;

namespace {

constexpr int kRuns = 5;

void writeJournal(int n)
{
    std::vector<TStudentRec> all(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        std::memset(&all[i], 0, sizeof(TStudentRec));
        all[i].FIO.setText("Студентов Студент " + std::to_string(i));
        all[i].Shifr.setText(std::to_string(100000 + i));
        records::setNewStudentValues(all[i]);
        if (i % 3 == 0) {
            all[i].Score.setText(std::to_string(i % 11));
            all[i].Result.setText(records::words::kCredited);
            all[i].Mark2.setText(records::words::kMarkMeasured);
        }
    }
    FILE *out = std::fopen("Students.DAT", "wb");
    std::fwrite(all.data(), sizeof(TStudentRec), all.size(), out);
    std::fclose(out);
}

// Reading every record and decoding every field to text, as records/ does it.
double floorTime()
{
    std::size_t sink = 0;
    const double t = bestOf(kRuns, [&] {
        records::RecordFile f;
        f.bind("Students.DAT");
        f.openExisting(records::kStudentRecSize);
        std::vector<TStudentRec> all(std::size_t(f.recordCount()));
        f.readMany(all.data(), all.size());
        for (const TStudentRec &r : all) {
            sink += r.Shifr.text().size() + r.FIO.text().size() + r.Score.text().size() + r.Result.text().size()
                  + r.Done.text().size();
            for (int m = 1; m <= 6; ++m)
                sink += r.mark(m).text().size();
        }
        f.close();
    });
    if (sink == 0)
        std::printf("(nothing decoded)\n");
    return t;
}

// The saves are short and end in fsync: more runs steady their best.
constexpr int kSaveRuns = 9;

// The best time of f, each run after an untimed prepare().
template <typename P, typename F>
double bestOfPrepared(P &&prepare, F &&f)
{
    double best = 1e100;
    for (int r = 0; r < kSaveRuns; ++r) {
        prepare();
        const auto t0 = Clock::now();
        f();
        best = std::min(best, labtest::millisecondsSince(t0));
    }
    return best;
}

// Zentrav while the tab is open: a returning student's marks written back, and
// a new student registered.
void zentravWrites(int &next)
{
    records::RecordFile z;
    z.bind(records::kStudentsFile);
    records::openJournal(z);
    TStudentRec rec{};
    records::registerStudent(z, 100000 + 5000, rec, [](TStudentRec &) {});
    rec.Mark3.setText(records::words::kMarkMeasured);
    records::writeStudentBack(z, rec, records::field::mark(3));
    const int code = next++;
    records::registerStudent(z, code, rec, [code](TStudentRec &r) {
        r.Shifr.setText(std::to_string(code));
        r.FIO.setText("Новый Студент");
        records::setNewStudentValues(r);
    });
}

void benchmarkSave()
{
    writeJournal(10000);
    korvel::TForm1 form;
    form.SetUp();
    const korveltest::Form1Controls ui(form);
    form.show();
    QCoreApplication::processEvents();
    ui.PC1->selectByUser(1);
    toolkit::TStringGrid *grid = ui.SG1;
    // Today's plain rewrite: every row through the buffer, then the whole file.
    const auto plainRewrite = [&] {
        std::vector<TStudentRec> rows;
        rows.reserve(std::size_t(grid->rowCount() - 1));
        for (int k = 1; k < grid->rowCount(); ++k) {
            form.RowToStudent(k);
            rows.push_back(form.StudRec);
        }
        records::rewriteWholeFile(form.StudFile, rows.data(), rows.size());
        grid->setCurrentCell(1, 1);
    };
    const auto save = [&] { form.SaveJournal(); };
    int next = 900000;
    const auto nothing = [] {};
    const auto zentrav = [&] { zentravWrites(next); };

    std::printf("\n\"Записать\" on a 10,000-record journal, best of %d\n", kSaveRuns);
    std::printf("  %-46s %10s %10s %8s\n", "since the last save", "floor ms", "save ms", "save/fl");
    const double floorQuiet = bestOfPrepared(nothing, plainRewrite);
    const double saveQuiet = bestOfPrepared(nothing, save);
    std::printf("  %-46s %10.2f %10.2f %8.2f\n", "nothing changed", floorQuiet, saveQuiet, saveQuiet / floorQuiet);
    const double floorBusy = bestOfPrepared(zentrav, plainRewrite);
    const double saveBusy = bestOfPrepared(zentrav, save);
    std::printf("  %-46s %10.2f %10.2f %8.2f\n", "a write-back and a registration by Zentrav", floorBusy, saveBusy,
                saveBusy / floorBusy);
    std::printf("  goal: at most 1.5 x the floor\n");
    if (grid->rowCount() - 1 != int(form.StudFile.recordCount()))
        std::printf("the grid shows %d rows, the journal holds %lld\n", grid->rowCount() - 1,
                    static_cast<long long>(form.StudFile.recordCount()));
    ui.PC1->selectByUser(0);
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir folder;
    QDir::setCurrent(folder.path());

    std::printf("entering the journal tab, best of %d\n", kRuns);
    std::printf("  %8s %12s %12s %12s %8s %8s\n", "records", "floor ms", "enter ms", "shown ms", "enter/fl", "shown/fl");
    double enterPerRecord[2] = {0, 0}, shownPerRecord[2] = {0, 0};
    double emptyEnter = 0, emptyShown = 0;
    int k = 0;
    for (int n : {0, 10000, 100000}) {
        writeJournal(n);
        const double floor = n > 0 ? floorTime() : 0;
        korvel::TForm1 form;
        form.SetUp();
        const korveltest::Form1Controls ui(form);
        form.show();
        QCoreApplication::processEvents();
        double enter = 1e100, shown = 1e100;
        for (int r = 0; r < kRuns; ++r) {
            const auto t0 = Clock::now();
            ui.PC1->selectByUser(1);
            const auto t1 = Clock::now();
            ui.SG1->repaint();
            QCoreApplication::processEvents();
            const auto t2 = Clock::now();
            enter = std::min(enter, std::chrono::duration<double, std::milli>(t1 - t0).count());
            shown = std::min(shown, std::chrono::duration<double, std::milli>(t2 - t0).count());
            if (ui.SG1->rowCount() != std::max(n + 1, 2))
                std::printf("the grid shows %d rows\n", ui.SG1->rowCount() - 1);
            ui.PC1->selectByUser(0);
        }
        if (n == 0) {
            // The fixed part: the tab's first paint of the window, with no record.
            emptyEnter = enter;
            emptyShown = shown;
            std::printf("  %8s %12s %12.2f %12.2f\n", "empty", "-", enter, shown);
            continue;
        }
        enterPerRecord[k] = (enter - emptyEnter) / n;
        shownPerRecord[k++] = (shown - emptyShown) / n;
        std::printf("  %8d %12.2f %12.2f %12.2f %8.2f %8.2f\n", n, floor, enter, shown, enter / floor, shown / floor);
    }
    std::printf("  cost per record beyond the empty tab, 100,000 against 10,000 (1.00 is linear): enter %.2f, shown %.2f\n",
                enterPerRecord[1] / enterPerRecord[0], shownPerRecord[1] / shownPerRecord[0]);
    std::printf("  goal: at most 5 x the floor, growing linearly\n");
    benchmarkSave();
    return 0;
}
