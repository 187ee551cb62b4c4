// Registration against a 100,000-record journal: the search under the exclusive
// lock that finds the code of the last record, and the search that finds nothing
// and appends, against the floor of one read of the whole file, measured in the
// same run. Then the write-back of the last record's student on the journal
// kept open, as Zentrav keeps it: at its place, against the floor of the raw
// write of that record, and after the student moved (found again by code),
// against the read of the whole file.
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

    RecordFile z;
    z.bind(path);
    openJournal(z);
    TStudentRec student{};
    if (registerStudent(z, lastCode, student, [](TStudentRec &) {}) != Registration::Found)
        std::abort();
    const std::int64_t place = kRecords - 1;
    const int raw = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    const double rawWrite = bestOf(kRuns, [&] {
        if (::pwrite(raw, &student, sizeof student, static_cast<off_t>(place * kStudentRecSize)) != sizeof student)
            std::abort();
    });
    ::close(raw);
    int mark = 0;
    const auto nextMark = [&] { student.Mark1.setText(++mark % 2 ? words::kMarkMeasured : words::kMarkOpen); };
    const double writeBack = bestOf(kRuns, [&] {
        nextMark();
        if (writeStudentBack(z, student) != place)
            std::abort();
    });
    const double movedBack = bestOf(kRuns, [&] {
        nextMark();
        z.seek(0); // another student there now
        if (writeStudentBack(z, student) != place)
            std::abort();
    });
    z.close();

    std::printf("benchmark_registration: %ld-record journal\n", kRecords);
    std::printf("  floor: one read of the whole file          %8.3f ms\n", floor);
    std::printf("  registration, code of the last record      %8.3f ms  ratio %.2fx (goal <= 5x)\n", found,
                found / floor);
    std::printf("  registration, new code appended            %8.3f ms  ratio %.2fx (goal <= 5x)\n", appended,
                appended / floor);
    std::printf("  floor: the raw write of one record           %8.4f ms\n", rawWrite);
    std::printf("  write-back at the student's place            %8.4f ms  ratio %.2fx to the raw write\n", writeBack,
                writeBack / rawWrite);
    std::printf("  write-back, the student moved (by code)      %8.3f ms  ratio %.2fx (goal <= 5x)\n", movedBack,
                movedBack / floor);
    std::remove(path.c_str());
    rmdir(dir);
    return 0;
}
