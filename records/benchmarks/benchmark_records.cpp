// Reading a 100,000-record journal record by record, the way the registration
// search walks it (move, read, record count per record), against the floor of
// one read of the whole file, measured in the same run.
#include "records/recordfile.h"
#include "records/records.h"
#include "testing/besttime.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

using namespace records;
using labtest::bestOf;
using labtest::Clock;

int main()
{
    // mkdtemp replaces the XXXXXX in place, so the template has to be a writable array; if no
    // folder can be made the run ends with 1 before any file exists.
    char dir[] = "/tmp/benchmark_records_XXXXXX";
    if (!mkdtemp(dir))
        return 1;
    const std::string path = std::string(dir) + "/Students.DAT";
    const long kRecords = 100000;
    {
        RecordFile f;
        f.bind(path);
        f.createOrEmpty(kStudentRecSize);
        std::vector<TStudentRec> all(kRecords);
        for (long i = 0; i < kRecords; ++i) {
            all[i] = TStudentRec{};
            all[i].FIO.setText("Студент " + std::to_string(i));
            all[i].Shifr.setText(std::to_string(100000 + i));
            setNewStudentValues(all[i]);
        }
        // The whole journal goes out in one raw fwrite, so the floor below aborts unless the file
        // holds at least kRecords * kStudentRecSize bytes.
        FILE *out = std::fopen(path.c_str(), "wb");
        std::fwrite(all.data(), sizeof(TStudentRec), all.size(), out);
        std::fclose(out);
    }

    // The floor times opening the file, allocating the buffer and reading it with a single fread,
    // all inside the timed lambda.
    const double floor = bestOf(5, [&] {
        FILE *in = std::fopen(path.c_str(), "rb");
        std::vector<char> buf(kRecords * kStudentRecSize);
        if (std::fread(buf.data(), 1, buf.size(), in) != buf.size())
            std::abort();
        std::fclose(in);
    });
    // Adding into a volatile keeps each record's read in use, so the compiler cannot drop the
    // timed loops.
    volatile int sink = 0;
    const double walk = bestOf(5, [&] {
        RecordFile f;
        f.bind(path);
        f.openExisting(kStudentRecSize);
        TStudentRec rec;
        // The loop has no bound of its own: after reading record i it asks for the record count
        // again and stops when i is the last index, so 100,000 records give i = 0 to 99,999.
        for (long i = 0;; ++i) {
            f.seek(i);
            f.read(&rec);
            sink += rec.Shifr.length;
            if (f.recordCount() - 1 == i)
                break;
        }
        f.close();
    });
    const double blocks = bestOf(5, [&] {
        RecordFile f;
        f.bind(path);
        f.openExisting(kStudentRecSize);
        std::vector<TStudentRec> buf(4096);
        // readMany returns 0 at the end, which ends the loop; 100,000 records come as 24 blocks of
        // 4096 and a last one of 1,696.
        while (std::size_t n = f.readMany(buf.data(), buf.size()))
            sink += buf[n - 1].Shifr.length;
        f.close();
    });
    std::printf("records: %ld-record journal\n", kRecords);
    std::printf("  floor: one read of the whole file        %8.2f ms\n", floor);
    std::printf("  record by record (move, read, count)     %8.2f ms  ratio %.1fx\n", walk, walk / floor);
    std::printf("  in blocks of 4096 records                %8.2f ms  ratio %.1fx\n", blocks, blocks / floor);
    // The file must be removed first, because rmdir only removes an empty folder.
    std::remove(path.c_str());
    rmdir(dir);
    return 0;
}
