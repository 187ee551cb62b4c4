// Registration against a 100,000-record journal: the search under the exclusive
// lock that finds the code of the last record, and the search that finds nothing
// and appends, against the floor of one read of the whole file, measured in the
// same run.
//
// The write-back of the last student's record after a measurement: in place
// (the record still at the journal's position), against the floor of the least
// that a guarded write-back does: take the lock, read the record, write it,
// release the lock, straight with the system; and after the records moved (another
// student at the position, so the student is looked up again by the code),
// against the floor of one read of the whole file.
#include "records/recordfile.h"
#include "records/records.h"
#include "records/studentjournal.h"
#include "testing/besttime.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

using namespace records;
using labtest::bestOf;
using labtest::Clock;

int main()
{
    char dir[] = "/tmp/benchmark_registration_XXXXXX";
    if (!mkdtemp(dir))
        return 1;
    const std::string path = std::string(dir) + "/Students.DAT";
    const long kRecords = 100000;
    {
        std::vector<TStudentRec> all(kRecords);
        for (long i = 0; i < kRecords; ++i) {
            all[i] = TStudentRec{};
            all[i].FIO.setText("Студент " + std::to_string(i));
            all[i].Shifr.setText(std::to_string(100000 + i));
            setNewStudentValues(all[i]);
        }
        FILE *out = std::fopen(path.c_str(), "wb");
        if (!out || std::fwrite(all.data(), sizeof(TStudentRec), all.size(), out) != all.size())
            return 1;
        std::fclose(out);
    }
    const int kRuns = 15;

    std::vector<char> buf(kRecords * kStudentRecSize);
    const double floor = bestOf(kRuns, [&] {
        FILE *in = std::fopen(path.c_str(), "rb");
        if (!in || std::fread(buf.data(), 1, buf.size(), in) != buf.size())
            std::abort();
        std::fclose(in);
    });

    const std::int32_t lastCode = 100000 + kRecords - 1;
    const double found = bestOf(kRuns, [&] {
        RecordFile f;
        f.bind(path);
        openJournal(f);
        TStudentRec rec{};
        if (registerStudent(f, lastCode, rec, [](TStudentRec &) {}) != Registration::Found
            || f.position() != kRecords - 1)
            std::abort();
        f.close();
    });

    const double appended = bestOf(kRuns, [&] {
        RecordFile f;
        f.bind(path);
        openJournal(f);
        TStudentRec rec{};
        const auto makeNew = [](TStudentRec &r) {
            r.Shifr.setText("7");
            r.FIO.setText("Новый студент");
            setNewStudentValues(r);
        };
        if (registerStudent(f, 7, rec, makeNew) != Registration::Appended)
            std::abort();
        f.truncate(); // the position stands on the new record: cut it off again
        f.close();
    });

    // Zentrav's journal as the bench leaves it: open, the position on the student.
    RecordFile z;
    z.bind(path);
    openJournal(z);
    TStudentRec mine{};
    if (registerStudent(z, lastCode, mine, [](TStudentRec &) {}) != Registration::Found)
        std::abort();
    const off_t at = static_cast<off_t>((kRecords - 1) * kStudentRecSize);
    const int kWrites = 100; // per run: one write-back alone is a few microseconds
    const double floorOne = bestOf(kRuns, [&] {
        const int fd = ::open(path.c_str(), O_RDWR);
        TStudentRec there{};
        struct flock fl {};
        fl.l_whence = SEEK_SET;
        for (int i = 0; i < kWrites; ++i) {
            fl.l_type = F_WRLCK;
            if (::fcntl(fd, F_OFD_SETLK, &fl) != 0 || ::pread(fd, &there, sizeof there, at) != ssize_t(sizeof there)
                || ::pwrite(fd, &mine, sizeof mine, at) != ssize_t(sizeof mine))
                std::abort();
            fl.l_type = F_UNLCK;
            ::fcntl(fd, F_OFD_SETLK, &fl);
        }
        ::close(fd);
    }) / kWrites;
    const double inPlace = bestOf(kRuns, [&] {
        for (int i = 0; i < kWrites; ++i) {
            mine.Mark1.setText(words::kMarkMeasured);
            if (writeStudentBack(z, mine, field::mark(1)) != kRecords - 1)
                std::abort();
        }
    }) / kWrites;
    const double moved = bestOf(kRuns, [&] {
        z.seek(0); // another student stands at the position now
        mine.Mark1.setText(words::kMarkMeasured);
        if (writeStudentBack(z, mine, field::mark(1)) != kRecords - 1)
            std::abort();
    });
    z.close();

    std::printf("benchmark_registration: %ld-record journal\n", kRecords);
    std::printf("  floor: one read of the whole file          %8.3f ms\n", floor);
    std::printf("  registration, code of the last record      %8.3f ms  ratio %.2fx (goal <= 5x)\n", found,
                found / floor);
    std::printf("  registration, new code appended            %8.3f ms  ratio %.2fx (goal <= 5x)\n", appended,
                appended / floor);
    std::printf("  floor: lock, read and write one record      %8.4f ms\n", floorOne);
    std::printf("  write-back in place                         %8.4f ms  ratio %.2fx (goal <= 5x)\n", inPlace,
                inPlace / floorOne);
    std::printf("  write-back after the records moved          %8.3f ms  ratio %.2fx (goal <= 5x)\n", moved,
                moved / floor);
    std::remove(path.c_str());
    rmdir(dir);
    return 0;
}
