// Arbitrary bytes read as a question file and as a journal through records/:
// every whole record is read and decoded, partial records are never read.
#include "records/recordfile.h"
#include "records/records.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

using namespace records;

namespace {

std::string scratchFile()
{
    static std::string path = [] {
        char dir[] = "/tmp/fuzz_records_XXXXXX";
        if (!mkdtemp(dir))
            std::abort();
        return std::string(dir) + "/data";
    }();
    return path;
}

template <typename Rec, typename Visit>
void readAll(const std::string &path, std::size_t size, Visit visit)
{
    RecordFile f;
    f.bind(path);
    f.openExisting(sizeof(Rec));
    const std::int64_t count = f.recordCount();
    if (count != static_cast<std::int64_t>(size / sizeof(Rec)))
        std::abort();
    Rec rec;
    for (std::int64_t i = 0; i < count; ++i) {
        f.seek(i);
        f.read(&rec);
        visit(rec);
    }
    try {
        f.read(&rec); // at the end, or on a partial record
        std::abort();
    } catch (const EInOutError &e) {
        if (e.code() != kReadBeyondEnd)
            std::abort();
    }
    f.close();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string path = scratchFile();
    FILE *out = std::fopen(path.c_str(), "wb");
    if (size)
        std::fwrite(data, 1, size, out);
    std::fclose(out);

    std::size_t total = 0;
    readAll<TQuestionRec>(path, size, [&](const TQuestionRec &q) {
        total += q.Question.text().size() + q.Answer4.text().size() + static_cast<std::size_t>(q.RightAnswer & 1);
    });
    readAll<TStudentRec>(path, size, [&](const TStudentRec &s) {
        for (int m = 1; m <= 6; ++m)
            total += s.mark(m).text().size();
        total += s.FIO.text().size() + s.Shifr.bytes().size() + s.Done.text().size();
        if (s.Shifr.bytes().size() > 6 || s.FIO.bytes().size() > 30)
            std::abort();
    });
    return total == static_cast<std::size_t>(-1);
}
