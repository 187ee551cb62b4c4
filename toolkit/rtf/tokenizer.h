// The RTF tokenizer: cuts a document's bytes into groups, control words,
// control symbols, \'hh bytes and runs of plain text. It keeps no state but its
// place in the data, so the parser and the bounds check walk the same tokens.
#pragma once

#include <QByteArrayView>
#include <QtGlobal>

namespace toolkit::rtf {

struct Token {
    enum Kind { End, OpenGroup, CloseGroup, Word, Symbol, Byte, Text };
    Kind kind = End;
    QByteArrayView text; // the letters of a word, or a run of plain text
    int param = 0;
    bool hasParam = false;
    uchar ch = 0; // a control symbol, or the value of \'hh

    static Token of(Kind kind)
    {
        Token t;
        t.kind = kind;
        return t;
    }
};

class Tokenizer {
public:
    explicit Tokenizer(QByteArrayView data) : data_(data) {}

    Token next();
    // The raw bytes behind \binN (as many as there are).
    QByteArrayView takeBinary(qint64 count);

private:
    Token control();
    bool more() const { return pos_ < data_.size(); }

    QByteArrayView data_;
    qsizetype pos_ = 0;
};

} // namespace toolkit::rtf
