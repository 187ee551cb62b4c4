/*
 * Turns the bytes of RTF text into Unicode for a given code page, and maps RTF character-set
 * numbers to code pages. TextDecoder::decode handles 1251 through records::cp1251ToUtf8, and
 * handles 1252 and the Symbol and Wingdings fonts with the tables and switches here. Every other
 * code page goes to a QStringDecoder that decoderFor finds by trying several names and then keeps
 * per code page in decoders_, whether or not one was found. A code page with no decoder reads as
 * 1252, so decode always returns text.
 */
#include "toolkit/rtf/codepages.h"

#include "records/cp1251.h"

#include <QList>

#include <string_view>
#include <utility>

namespace toolkit::rtf {
namespace {

// Bytes 0x80..0x9F of code page 1252; the rest is Latin-1.
const char16_t kCp1252[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// The Symbol font's letters as Unicode, from 0x20; 0 marks an empty place.
// Technical texts write Greek letters and signs (Ω, μ, Δ, ±, ≈) in this font.
const char16_t kSymbol[224] = {
    0x0020, 0x0021, 0x2200, 0x0023, 0x2203, 0x0025, 0x0026, 0x220B,
    0x0028, 0x0029, 0x2217, 0x002B, 0x002C, 0x2212, 0x002E, 0x002F,
    0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037,
    0x0038, 0x0039, 0x003A, 0x003B, 0x003C, 0x003D, 0x003E, 0x003F,
    0x2245, 0x0391, 0x0392, 0x03A7, 0x0394, 0x0395, 0x03A6, 0x0393,
    0x0397, 0x0399, 0x03D1, 0x039A, 0x039B, 0x039C, 0x039D, 0x039F,
    0x03A0, 0x0398, 0x03A1, 0x03A3, 0x03A4, 0x03A5, 0x03C2, 0x03A9,
    0x039E, 0x03A8, 0x0396, 0x005B, 0x2234, 0x005D, 0x22A5, 0x005F,
    0x203E, 0x03B1, 0x03B2, 0x03C7, 0x03B4, 0x03B5, 0x03C6, 0x03B3,
    0x03B7, 0x03B9, 0x03D5, 0x03BA, 0x03BB, 0x03BC, 0x03BD, 0x03BF,
    0x03C0, 0x03B8, 0x03C1, 0x03C3, 0x03C4, 0x03C5, 0x03D6, 0x03C9,
    0x03BE, 0x03C8, 0x03B6, 0x007B, 0x007C, 0x007D, 0x223C, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0x20AC, 0x03D2, 0x2032, 0x2264, 0x2044, 0x221E, 0x0192, 0x2663,
    0x2666, 0x2665, 0x2660, 0x2194, 0x2190, 0x2191, 0x2192, 0x2193,
    0x00B0, 0x00B1, 0x2033, 0x2265, 0x00D7, 0x221D, 0x2202, 0x2022,
    0x00F7, 0x2260, 0x2261, 0x2248, 0x2026, 0x23D0, 0x23AF, 0x21B5,
    0x2135, 0x2111, 0x211C, 0x2118, 0x2297, 0x2295, 0x2205, 0x2229,
    0x222A, 0x2283, 0x2287, 0x2284, 0x2282, 0x2286, 0x2208, 0x2209,
    0x2220, 0x2207, 0x00AE, 0x00A9, 0x2122, 0x220F, 0x221A, 0x22C5,
    0x00AC, 0x2227, 0x2228, 0x21D4, 0x21D0, 0x21D1, 0x21D2, 0x21D3,
    0x25CA, 0x2329, 0x00AE, 0x00A9, 0x2122, 0x2211, 0x239B, 0x239C,
    0x239D, 0x23A1, 0x23A2, 0x23A3, 0x23A7, 0x23A8, 0x23A9, 0x23AA,
    0, 0x232A, 0x222B, 0x2320, 0x23AE, 0x2321, 0x239E, 0x239F,
    0x23A0, 0x23A4, 0x23A5, 0x23A6, 0x23AB, 0x23AC, 0x23AD, 0,
};

} // namespace

char16_t symbolChar(uchar byte)
{
    // The table starts at 0x20 and has 224 entries, so every byte from 0x20 to 0xFF indexes inside
    // it. Bytes below 0x20 and places holding 0 both give 0, which decode drops.
    return byte >= 0x20 ? kSymbol[byte - 0x20] : 0;
}

// Wingdings is a picture font; word processors use a few of its signs as list
// bullets. Those read as their Unicode shapes, any other sign as a plain bullet.
char16_t wingdingsChar(uchar byte)
{
    // Only the listed bytes get shapes of their own. Any other byte above 0x20 becomes U+2022, a
    // space stays a space, and control bytes give 0.
    switch (byte) {
    case 0x6C: return 0x25CF;
    case 0x6E: return 0x25A0;
    case 0x71: return 0x2751;
    case 0x75: return 0x25C6;
    case 0x76: return 0x2756;
    case 0xA7: return 0x25AA;
    case 0xA8: return 0x25FB;
    case 0xD8: return 0x27A2;
    case 0xFC: return 0x2713;
    case 0xFE: return 0x2611;
    default: return byte > 0x20 ? 0x2022 : byte == 0x20 ? 0x20 : 0;
    }
}

// Charset 2 gives kSymbolCodepage for every symbol font; the parser narrows it to
// kWingdingsCodepage by the font's face name. Returning 0 lets the caller fall back to the
// document's code page.
int codepageForCharset(int charset)
{
    switch (charset) {
    case 0: return 1252;
    case 2: return kSymbolCodepage;
    case 77: return 10000;
    case 128: return 932;
    case 129: return 949;
    case 130: return 1361;
    case 134: return 936;
    case 136: return 950;
    case 161: return 1253;
    case 162: return 1254;
    case 163: return 1258;
    case 177: return 1255;
    case 178: return 1256;
    case 186: return 1257;
    case 204: return 1251;
    case 222: return 874;
    case 238: return 1250;
    case 254: return 437;
    case 255: return 850;
    default: return 0; // 1 ("default") and unknown ones: the document's code page
    }
}

QString TextDecoder::decode(QByteArrayView bytes, int codepage)
{
    QString out;
    // Single-byte code pages give one UTF-16 unit per byte, so this is the exact size of the 1252
    // result and an upper bound for the symbol fonts.
    out.reserve(bytes.size());
    switch (codepage) {
    case 1251:
        return QString::fromStdString(records::cp1251ToUtf8(std::string_view(bytes.data(), size_t(bytes.size()))));
    case 1252:
        for (const char c : bytes) {
            const uchar b = uchar(c);
            // Only bytes 0x80..0x9F differ from Latin-1. For example, byte 0x93 takes
            // kCp1252[0x13], while byte 0xE9 becomes U+00E9 unchanged.
            out.append(QChar(b >= 0x80 && b < 0xA0 ? kCp1252[b - 0x80] : b));
        }
        return out;
    case kSymbolCodepage:
    case kWingdingsCodepage:
        for (const char c : bytes) {
            const char16_t u = codepage == kSymbolCodepage ? symbolChar(uchar(c)) : wingdingsChar(uchar(c));
            // A byte with no sign in the font is dropped rather than shown as a replacement
            // character.
            if (u != 0)
                out.append(QChar(u));
        }
        return out;
    default:
        break;
    }
    // A null decoder means no name was known to Qt. This includes code page 0 and negative code
    // pages other than the two symbol ones; they all read as 1252.
    if (QStringDecoder *decoder = decoderFor(codepage))
        return decoder->decode(bytes);
    return decode(bytes, 1252);
}

QStringDecoder *TextDecoder::decoderFor(int codepage)
{
    // A null result is cached too, so a code page that no name matches is looked up only once.
    auto found = decoders_.find(codepage);
    if (found != decoders_.end())
        return found->second.get();

    QList<QByteArray> names;
    switch (codepage) {
    case 932: names << "Shift_JIS"; break;
    case 936: names << "GBK"; break;
    case 949: names << "windows-949"; break;
    case 950: names << "Big5"; break;
    case 10000: names << "macintosh"; break;
    case 20866: names << "KOI8-R"; break;
    case 21866: names << "KOI8-U"; break;
    case 65001: names << "UTF-8"; break;
    default:
        // For example, 28595 tries "ISO-8859-5" first.
        if (codepage >= 28591 && codepage <= 28606)
            names << "ISO-8859-" + QByteArray::number(codepage - 28590);
        break;
    }
    // Every positive code page also tries these three spellings after any name above. For example,
    // 1250 tries "windows-1250", then "cp1250", then "IBM1250", and the first one the Qt build
    // knows is kept.
    if (codepage > 0) {
        const QByteArray number = QByteArray::number(codepage);
        names << "windows-" + number << "cp" + number << "IBM" + number;
    }
    std::unique_ptr<QStringDecoder> decoder;
    for (const QByteArray &name : std::as_const(names)) {
        // Stateless means that each decode call starts afresh, so all bytes of one multi-byte
        // character must arrive in one call. The parser gathers a run's bytes before decoding them
        // for this reason.
        auto candidate = std::make_unique<QStringDecoder>(name.constData(), QStringConverter::Flag::Stateless);
        if (candidate->isValid()) {
            decoder = std::move(candidate);
            break;
        }
    }
    // The map owns the decoder, so the returned pointer stays valid as long as this TextDecoder
    // lives.
    return decoders_.emplace(codepage, std::move(decoder)).first->second.get();
}

} // namespace toolkit::rtf
