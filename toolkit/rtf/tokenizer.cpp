/*
 * Cuts RTF bytes into tokens, one per call, keeping only the read position pos_ into data_. next
 * dispatches on the byte at pos_: braces become group tokens, a backslash goes to control, line
 * ends are skipped and other bytes form a text run. control reads a control word with its optional
 * signed parameter, a \'hh byte or a one-character symbol. takeBinary returns the raw bytes for
 * \binN and moves pos_ past them.
 */
#include "toolkit/rtf/tokenizer.h"

#include "records/hexdigit.h"

#include <algorithm>
#include <climits>

namespace toolkit::rtf {
namespace {

bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
int hexValue(char c) { return records::hexDigit(char32_t(uchar(c))); }

} // namespace

// Returns End once pos_ reaches the end of data_; End is also the kind a default Token holds.
Token Tokenizer::next()
{
    while (more()) {
        switch (data_[pos_]) {
        case '{':
            ++pos_;
            return Token::of(Token::OpenGroup);
        case '}':
            ++pos_;
            return Token::of(Token::CloseGroup);
        case '\\':
            return control();
        case '\r':
        case '\n':
            ++pos_; // line ends in the file are not text
            continue;
        default: {
            const qsizetype start = pos_;
            while (more()) {
                const char c = data_[pos_];
                // A text run stops at every byte that next handles on its own, so a run never
                // swallows a group, a control or a line end.
                if (c == '{' || c == '}' || c == '\\' || c == '\r' || c == '\n')
                    break;
                ++pos_;
            }
            Token t;
            t.kind = Token::Text;
            t.text = data_.sliced(start, pos_ - start);
            return t;
        }
        }
    }
    return {};
}

Token Tokenizer::control()
{
    Token t;
    ++pos_; // the backslash
    if (!more())
        return t;
    const char c = data_[pos_];
    if (isLetter(c)) {
        const qsizetype start = pos_;
        while (more() && isLetter(data_[pos_]))
            ++pos_;
        t.kind = Token::Word;
        t.text = data_.sliced(start, pos_ - start);
        bool negative = false;
        // A minus counts only when a digit follows it, so \li- gives a word with no parameter.
        if (pos_ + 1 < data_.size() && data_[pos_] == '-' && isDigit(data_[pos_ + 1])) {
            negative = true;
            ++pos_;
        }
        if (more() && isDigit(data_[pos_])) {
            qint64 value = 0;
            while (more() && isDigit(data_[pos_])) {
                // Digits past INT_MAX stop there, so \fs99999999999 gives param INT_MAX rather
                // than overflowing int.
                value = std::min<qint64>(value * 10 + (data_[pos_] - '0'), INT_MAX);
                ++pos_;
            }
            t.hasParam = true;
            t.param = int(negative ? -value : value);
        }
        if (more() && data_[pos_] == ' ')
            ++pos_; // the delimiter belongs to the word
        return t;
    }
    ++pos_;
    if (c == '\'') {
        // For \'4 at the end of data, high is 4 and low is -1: the digit is consumed and a Symbol
        // token with ch '\'' is returned.
        const int high = more() ? hexValue(data_[pos_]) : -1;
        const int low = pos_ + 1 < data_.size() ? hexValue(data_[pos_ + 1]) : -1;
        if (high >= 0 && low >= 0) {
            pos_ += 2;
            t.kind = Token::Byte;
            t.ch = uchar(high * 16 + low);
            return t;
        }
        if (high >= 0)
            ++pos_; // a truncated escape goes with the one digit it has
    }
    if (c == '\r' || c == '\n') {
        t.kind = Token::Word; // a backslash before a line end is a paragraph mark
        t.text = QByteArrayView("par");
        return t;
    }
    t.kind = Token::Symbol;
    t.ch = uchar(c);
    return t;
}

QByteArrayView Tokenizer::takeBinary(qint64 count)
{
    // A negative count gives an empty view; a count past the end gives only the bytes that remain.
    count = std::clamp<qint64>(count, 0, data_.size() - pos_);
    const QByteArrayView bytes = data_.sliced(pos_, count);
    pos_ += count;
    return bytes;
}

} // namespace toolkit::rtf
