// Code pages of RTF text: the document's (\ansicpg), a font's character set
// (\fcharset) or code page (\cpg), and the symbol fonts whose letters stand for
// Greek letters and signs. 1251 goes through records/cp1251, the project's one
// table of it; 1252 and the symbol fonts are built in (they are what the lab's
// documents use); the others go through QStringDecoder, which knows the Windows
// code pages when Qt is built with ICU, as Debian's is. An unknown code page
// reads as 1252.
#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringDecoder>

#include <map>
#include <memory>

namespace toolkit::rtf {

constexpr int kSymbolCodepage = 42;     // Windows' own number for symbol fonts
constexpr int kWingdingsCodepage = -42; // ours: Wingdings, used for list bullets

// The Unicode letter of a byte of the Symbol or the Wingdings font; 0 for none.
char16_t symbolChar(uchar byte);
char16_t wingdingsChar(uchar byte);

// The code page of a \fcharsetN; 0 for "the document's".
int codepageForCharset(int charset);

class TextDecoder {
public:
    QString decode(QByteArrayView bytes, int codepage);

private:
    QStringDecoder *decoderFor(int codepage);

    std::map<int, std::unique_ptr<QStringDecoder>> decoders_;
};

} // namespace toolkit::rtf
