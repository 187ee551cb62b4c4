// make_questions: builds the question files of the sample lab folder from the
// plain-text bank sample/questions.txt (its header describes the format).
//
//   make_questions <bank.txt> <output folder>
//
// Each section "[name]" of the bank becomes the record file <output folder>/name
// with one TQuestionRec per question, in the order of the bank. The whole bank is
// read and checked before anything is written, so a malformed bank leaves no file
// behind; every complaint names the bank file and the line, and the tool exits
// with status 1. Each record starts from a zeroed buffer, so the files come out
// the same on every build.
#include "records/records.h"
#include "records/recordfile.h"

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Counted in characters by utf8Length, not in UTF-8 bytes: 255 Cyrillic letters take 510 bytes of
// UTF-8 but still pass, because each is one byte in code page 1251.
constexpr int kMaxNumber = 15;    // the range of the question-number box of the editor
constexpr std::size_t kMaxText = 255;
// Compared byte for byte with the trimmed line, and kRightPrefix.size() counts its UTF-8 bytes, so
// takeRight's substr skips exactly the prefix.
const std::string kRightPrefix = "Верный ответ:";

// One question as parsed; right is set last, from the right-answer line.
struct Question {
    int number = 0;
    int right = 0;
    std::string texts[5]; // the question, then answers 1 to 4; UTF-8
};

struct Section {
    std::string name;
    // The line of the "[name]" header, so a duplicate or an empty section can be reported there
    // rather than at the current line.
    int line = 0;
    std::vector<Question> questions;
};

class BankError : public std::runtime_error {
public:
    // The message has the form "file:line: what", which the tests match after "bad.txt:".
    BankError(const std::string &file, int line, const std::string &what)
        : std::runtime_error(file + ":" + std::to_string(line) + ": " + what) {}
};

// Strips spaces, tabs and carriage returns at both ends, so CRLF banks and indented answer lines
// read alike; an all-blank line comes back empty and read() skips it.
std::string trimmed(const std::string &s)
{
    const char *blanks = " \t\r";
    const auto b = s.find_first_not_of(blanks);
    if (b == std::string::npos)
        return std::string();
    const auto e = s.find_last_not_of(blanks);
    return s.substr(b, e - b + 1);
}

bool startsWith(const std::string &s, const std::string &prefix)
{
    return s.compare(0, prefix.size(), prefix) == 0;
}

// Leading decimal digits of s as a number; digits holds how many there were.
long leadingNumber(const std::string &s, std::size_t &digits)
{
    // At most 9 digits are taken, which keeps n below 10^9 even for a 32-bit long; for
    // "123456789012. x" it stops at the tenth character, which is not '.', so takeQuestion rejects
    // the line.
    digits = 0;
    long n = 0;
    while (digits < s.size() && s[digits] >= '0' && s[digits] <= '9' && digits < 9)
        n = n * 10 + (s[digits++] - '0');
    return n;
}

// A line-driven state machine: expect_ says whether the next line must be a question, answer
// answer_, or the right answer. A question joins section_ only once its right answer is read, and
// section_ joins sections_ when the next header starts or the bank ends.
class BankReader {
public:
    explicit BankReader(std::string file) : file_(std::move(file)) {}

    std::vector<Section> read()
    {
        // Binary mode keeps any '\r' in the line, and trimmed removes it, so line endings are
        // handled the same on every platform.
        std::ifstream in(file_, std::ios::binary);
        if (!in)
            throw std::runtime_error(file_ + ": cannot open: " + std::strerror(errno));
        std::string raw;
        while (std::getline(in, raw)) {
            // Blank and comment lines are counted too, so every message names the real line of the
            // file.
            ++line_;
            const std::string text = trimmed(raw);
            if (text.empty() || text[0] == '#')
                continue;
            take(text);
        }
        if (in.bad())
            throw std::runtime_error(file_ + ": read error");
        if (expect_ != Expect::Question)
            fail("the bank ends inside question " + std::to_string(current_.number)
                 + ": " + expected());
        // The last section has no following header to close it; an empty one throws here.
        closeSection();
        if (sections_.empty())
            fail("no section: the bank needs a line like [Qest.txt]");
        return sections_;
    }

private:
    enum class Expect { Question, Answer, Right };

    [[noreturn]] void fail(const std::string &what) const { throw BankError(file_, line_, what); }

    std::string expected() const
    {
        switch (expect_) {
        case Expect::Question: return "expected a question \"N. text\" or a section \"[name]\"";
        case Expect::Answer: return "expected answer \"" + std::to_string(answer_) + ") text\"";
        case Expect::Right: return "expected \"" + kRightPrefix + " K\" with K from 1 to 4";
        }
        return std::string();
    }

    // A text as it will be stored: non-empty, every character in code page 1251,
    // at most 255 of them.
    std::string checkedText(const std::string &text, const std::string &what) const
    {
        if (text.empty())
            fail(what + " is empty");
        // A text passes only if converting it to code page 1251 and back returns the same bytes;
        // the test's answer "K ≈ 10" is refused by this check.
        if (records::cp1251ToUtf8(records::utf8ToCp1251(text)) != text)
            fail(what + " holds a character that code page 1251 does not have");
        const std::size_t n = records::utf8Length(text);
        if (n > kMaxText)
            fail(what + " is " + std::to_string(n) + " characters long; a record holds at most "
                 + std::to_string(kMaxText));
        return text;
    }

    void take(const std::string &text)
    {
        // A header is accepted only between questions; in the middle of one, the message says what
        // was still expected.
        if (text[0] == '[') {
            if (expect_ != Expect::Question)
                fail(expected());
            startSection(text);
            return;
        }
        switch (expect_) {
        case Expect::Question: takeQuestion(text); break;
        case Expect::Answer: takeAnswer(text); break;
        case Expect::Right: takeRight(text); break;
        }
    }

    void startSection(const std::string &text)
    {
        if (text.back() != ']')
            fail("a section line must be \"[name]\"");
        // Drops the brackets: "[]" leaves an empty name, and a lone "[" already failed the check
        // above.
        const std::string name = trimmed(text.substr(1, text.size() - 2));
        // The name becomes a path component in writeSection, so slashes and the names "." and ".."
        // are refused.
        if (name.empty() || name.find('/') != std::string::npos || name == "." || name == "..")
            fail("the section name must be a plain file name");
        for (const Section &s : sections_)
            if (s.name == name)
                fail("section [" + name + "] appears twice (first at line "
                     + std::to_string(s.line) + ")");
        // The previous section is stored, or rejected as empty, before section_ is replaced.
        closeSection();
        section_ = Section{name, line_, {}};
        inSection_ = true;
        // Question numbers need only be unique within a section; the next section starts with an
        // empty set.
        numbers_.clear();
    }

    void closeSection()
    {
        if (!inSection_)
            return;
        // Reported at the section's header line, not at the line being read.
        if (section_.questions.empty())
            throw BankError(file_, section_.line, "section [" + section_.name + "] has no questions");
        // section_ is moved out here; startSection assigns a fresh one before it is used again.
        sections_.push_back(std::move(section_));
        inSection_ = false;
    }

    void takeQuestion(const std::string &text)
    {
        if (!inSection_)
            fail("a question before the first section \"[name]\"");
        std::size_t digits = 0;
        const long number = leadingNumber(text, digits);
        // Requires digits followed directly by '.': "12. text" gives 12 with digits 2 and text[2]
        // == '.'; "12 text" and a bare "12" both fail.
        if (digits == 0 || digits >= text.size() || text[digits] != '.')
            fail(expected());
        if (number < 1 || number > kMaxNumber)
            fail("question number " + std::to_string(number) + " is outside 1 to "
                 + std::to_string(kMaxNumber));
        if (!numbers_.insert(static_cast<int>(number)).second)
            fail("question number " + std::to_string(number) + " appears twice in ["
                 + section_.name + "]");
        // Reset so that no text of the previous question is carried over.
        current_ = Question();
        current_.number = static_cast<int>(number);
        current_.texts[0] = checkedText(trimmed(text.substr(digits + 1)),
                                        "the text of question " + std::to_string(number));
        expect_ = Expect::Answer;
        answer_ = 1;
    }

    void takeAnswer(const std::string &text)
    {
        // Answers must come in the order 1 to 4, each starting with its digit and ')'; if "4) г"
        // arrives where answer 3 is due, the message reads "expected answer "3) text"".
        if (text.size() < 2 || text[0] != char('0' + answer_) || text[1] != ')')
            fail(expected());
        current_.texts[answer_] = checkedText(trimmed(text.substr(2)),
                                              "answer " + std::to_string(answer_) + " of question "
                                                  + std::to_string(current_.number));
        // After the fourth answer only the right-answer line is accepted.
        if (++answer_ > 4)
            expect_ = Expect::Right;
    }

    void takeRight(const std::string &text)
    {
        if (!startsWith(text, kRightPrefix))
            fail(expected());
        // Blanks after the colon are allowed; "12" is refused because the value must be exactly
        // one character.
        const std::string value = trimmed(text.substr(kRightPrefix.size()));
        if (value.size() != 1 || value[0] < '1' || value[0] > '4')
            fail("the right answer of question " + std::to_string(current_.number)
                 + " must be a number from 1 to 4, not \"" + value + "\"");
        current_.right = value[0] - '0';
        section_.questions.push_back(current_);
        expect_ = Expect::Question;
    }

    std::string file_;
    int line_ = 0;
    std::vector<Section> sections_;
    Section section_;
    bool inSection_ = false;
    std::set<int> numbers_;
    Question current_;
    Expect expect_ = Expect::Question;
    // The number of the next answer, 1 to 4, while expect_ is Answer.
    int answer_ = 1;
};

void writeSection(const Section &section, const std::string &folder)
{
    const std::string path = folder + "/" + section.name;
    try {
        records::RecordFile file;
        file.bind(path);
        file.createOrEmpty(records::kQuestionRecSize);
        for (const Question &q : section.questions) {
            records::TQuestionRec rec;
            // The test's expectedRecord builds the same zeroed record and compares whole records
            // with memcmp, so any byte left unset would show up there.
            std::memset(&rec, 0, sizeof rec);
            rec.Number = q.number;
            rec.RightAnswer = q.right;
            rec.Question.setText(q.texts[0]);
            for (int k = 1; k <= 4; ++k)
                rec.answer(k).setText(q.texts[k]);
            file.write(&rec);
        }
        file.close();
    } catch (const records::EInOutError &e) {
        throw std::runtime_error(path + ": " + e.what());
    }
}

} // namespace

int main(int argc, char **argv)
{
    // Exit status 2 is for wrong usage, 1 for a bank or write error, 0 for success.
    if (argc != 3) {
        std::cerr << "usage: make_questions <bank.txt> <output folder>\n";
        return 2;
    }
    try {
        // The whole bank is parsed before the first file is opened.
        const std::vector<Section> sections = BankReader(argv[1]).read();
        for (const Section &s : sections)
            writeSection(s, argv[2]);
    } catch (const std::exception &e) {
        std::cerr << "make_questions: " << e.what() << '\n';
        return 1;
    }
    return 0;
}
