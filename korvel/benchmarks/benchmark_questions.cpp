// Inserting into and deleting from a 1,000-record question file with the
// editor's commands, against the floor of one read plus one write of the whole
// file (with and without forcing it onto the disk), measured in the same run.
#include "korvel/form1.h"
#include "korvel/tests/korvelcontrols.h"
#include "records/recordfile.h"
#include "records/records.h"
#include "testing/besttime.h"
#include "toolkit/dialogs.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

using labtest::bestOf;
using labtest::Clock;
using records::TQuestionRec;

namespace {

// Times the question editor's insert and delete on a 1,000-record question file against a floor of
// reading the whole file and writing it back, with and without fsync. main writes the file,
// measures both floors, then opens it through the form's open button. Each run inserts a new
// question at record 0 and at record 500, then deletes it, keeping each operation's best time.
// Every dialog is answered Yes so confirmations never block the run; any other box is echoed to
// stderr.
constexpr int kRecords = 1000;
constexpr int kRuns = 15;

void writeFile(const char *path, const std::vector<TQuestionRec> &recs)
{
    FILE *out = std::fopen(path, "wb");
    std::fwrite(recs.data(), sizeof(TQuestionRec), recs.size(), out);
    std::fclose(out);
}

double floorTime(bool durable)
{
    // Each run reads every record through RecordFile, then writes the same bytes back over the
    // file from offset 0 with a raw write. The durable floor adds fsync, for comparison with saves
    // that force their data onto the disk.
    return bestOf(kRuns, [&] {
        records::RecordFile f;
        f.bind("Qest.txt");
        f.openExisting(records::kQuestionRecSize);
        std::vector<TQuestionRec> all(kRecords);
        f.readMany(all.data(), all.size());
        f.close();
        const int fd = ::open("Qest.txt", O_WRONLY);
        const std::size_t bytes = all.size() * sizeof(TQuestionRec);
        // A short write stops the program, so no floor is ever reported for fewer bytes than the
        // file holds.
        if (::write(fd, all.data(), bytes) != ssize_t(bytes))
            std::abort();
        if (durable)
            ::fsync(fd);
        ::close(fd);
    });
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir folder;
    QDir::setCurrent(folder.path());
    toolkit::setDialogResponder([](const toolkit::DialogRequest &r) {
        if (r.kind != toolkit::DialogKind::Confirmation)
            std::fprintf(stderr, "error box: %s\n", qPrintable(r.text));
        return toolkit::DialogButton::Yes;
    });

    std::vector<TQuestionRec> recs(kRecords);
    for (int i = 0; i < kRecords; ++i) {
        std::memset(&recs[i], 0, sizeof(TQuestionRec));
        // Number cycles 1 to 15 and RightAnswer 1 to 4: record 17, for example, gets Number 3 and
        // RightAnswer 2.
        recs[i].Number = i % 15 + 1;
        recs[i].RightAnswer = i % 4 + 1;
        recs[i].Question.setText("Вопрос " + std::to_string(i));
        for (int a = 1; a <= 4; ++a)
            recs[i].answer(a).setText("Ответ " + std::to_string(a));
    }
    writeFile("Qest.txt", recs);

    const double plain = floorTime(false);
    const double durable = floorTime(true);

    korvel::TForm1 form;
    form.SetUp();
    const korveltest::Form1Controls ui(form);
    ui.BBOpenF->click();
    // Seeking QuestFile makes record n the editor's current record, which the following insert and
    // delete act on.
    auto gotoRecord = [&](int n) {
        form.QuestFile.seek(n);
        form.ShowQuestion();
    };
    // Insert at the front (every record moves) and in the middle; the delete
    // takes the inserted record out again, so each run starts from 1,000.
    double insertFront = 1e100, deleteFront = 1e100, insertMiddle = 1e100, deleteMiddle = 1e100;
    for (int r = 0; r < kRuns; ++r) {
        for (int at : {0, kRecords / 2}) {
            gotoRecord(at);
            // Starting a new question and typing its text stay outside the timing; only
            // InsertQuestion is measured.
            form.NewQuestion();
            ui.EQ->setText(QStringLiteral("Новый вопрос"));
            auto t0 = Clock::now();
            form.InsertQuestion();
            const double ins = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
            t0 = Clock::now();
            form.DeleteQuestion();
            const double del = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
            (at == 0 ? insertFront : insertMiddle) = std::min(at == 0 ? insertFront : insertMiddle, ins);
            (at == 0 ? deleteFront : deleteMiddle) = std::min(at == 0 ? deleteFront : deleteMiddle, del);
        }
    }
    // Each insert and delete pair should cancel out; a different count is reported, but the
    // timings are still printed.
    if (form.QuestFile.recordCount() != kRecords)
        std::fprintf(stderr, "the file holds %lld records\n", static_cast<long long>(form.QuestFile.recordCount()));

    std::printf("question file of %d records (%.1f MB), best of %d\n", kRecords,
                kRecords * sizeof(TQuestionRec) / 1e6, kRuns);
    std::printf("  floor: one read + one write            %8.3f ms\n", plain);
    std::printf("  floor: one read + one write + fsync    %8.3f ms\n", durable);
    const auto line = [&](const char *what, double ms) {
        // Each ratio divides by its floor: 3 ms against a 1 ms plain floor prints 3.00.
        std::printf("  %-38s %8.3f ms   %6.2f x floor   %6.2f x durable floor\n", what, ms, ms / plain, ms / durable);
    };
    line("insert at record 0", insertFront);
    line("delete record 0", deleteFront);
    line("insert at record 500", insertMiddle);
    line("delete record 500", deleteMiddle);
    return 0;
}
