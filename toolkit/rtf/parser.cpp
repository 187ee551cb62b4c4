#include "toolkit/rtf/parser.h"

#include "toolkit/jpeg.h"
#include "toolkit/rtf/bounds.h"
#include "toolkit/rtf/codepages.h"
#include "toolkit/rtf/tokenizer.h"
#include "toolkit/rtf/writer.h"

#include "records/hexdigit.h"

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QHash>
#include <QImage>
#include <QImageReader>
#include <QList>
#include <QString>
#include <QStringDecoder>
#include <QTextCursor>
#include <QTextDocument>
#include <QUrl>

#include <algorithm>
#include <map>
#include <set>
#include <tuple>
#include <utility>
#include <vector>

namespace toolkit::rtf {
namespace {

// This bound applies both to the size read from a picture's header and to the size it is shown at
// after its goals and scaling.
constexpr int kMaxPictureSide = 8192;      // pixels, decoded or shown
constexpr qint64 kMaxPicturePixels = 32LL * 1024 * 1024;
// 24 half-points is 12 points. It is used when \fs is absent or not positive.
constexpr int kDefaultHalfPoints = 24;
// Up to 144 points: in the instructions box a line holds three letters of
// that size. Larger text puts each letter on a line of its own, and Qt lays
// each line out at the cost of some ten letters.
constexpr int kMaxHalfPoints = 288;

// hexDigit gives a negative value for anything that is not a hex digit, and appendHex skips those
// characters.
int hexValue(char c) { return records::hexDigit(char32_t(uchar(c))); }

// The control words the parser acts on. Words not listed are passed over.
enum class Kw : quint8 {
    // This is the kind keywords().value gives to a word missing from the table, so such a word
    // matches no case in any switch.
    Unknown,
    // destinations
    SkipGroup, FontTable, ColorTable, Picture, ShapeInstance, ShapeText, ShapePicture,
    // document and tables of the header
    DocCodepage, AnsiCodepage, DefaultFont, Font, Charset, FontCodepage, Red, Green, Blue,
    // characters
    Plain, Bold, Italic, Underline, Strike, Hidden, FontSize, Foreground, Background, VerticalAlign,
    // paragraphs
    Pard, Align, LeftIndent, RightIndent, FirstIndent, SpaceBefore, SpaceAfter, LeftToRight, RightToLeft,
    InTable, NestLevel, Par, Cell, Row,
    // table rows
    RowDefaults, CellRight, RowGap, RowLeft, CellBorder, BorderStyle, BorderNone,
    // text
    Char, Unicode, UnicodeSkip, Bin,
    // pictures
    Blip, PicWidthGoal, PicHeightGoal, PicScaleX, PicScaleY,
};

// The kind is kept in Keyword::value and in Picture::kind. Only Png and Jpeg pictures are shown.
enum PictureKind { NoPicture, Png, Jpeg, OtherPicture };

struct Keyword {
    Kw kind = Kw::Unknown;
    // value is the fixed meaning of the word, such as a code page, an underline style, an
    // alignment or a character. It is separate from the numeric parameter the token carries.
    int value = 0;
};

const QHash<QByteArray, Keyword> &keywords()
{
    // The table is built once, on the first call, as a function-local static.
    static const QHash<QByteArray, Keyword> table = [] {
        QHash<QByteArray, Keyword> t;
        const auto add = [&t](const char *name, Kw kind, int value = 0) { t.insert(QByteArray(name), {kind, value}); };
        // Groups whose text is never shown: tables read elsewhere, document
        // properties, headers and footers, notes, field codes, list and style
        // definitions, the metafile copy that stands beside a picture.
        for (const char *name :
             {"stylesheet", "info", "header", "headerl", "headerr", "headerf", "footer", "footerl", "footerr",
              "footerf", "footnote", "annotation", "atnid", "atnauthor", "atnref", "atndate", "atntime", "atnicn",
              "pn", "pntxta", "pntxtb", "xe", "tc", "txe", "rxe", "private", "template", "filetbl", "revtbl",
              "listtable", "listoverridetable", "rsidtbl", "generator", "fldinst", "nonshppict", "shprslt",
              "objdata", "objclass", "objname", "bkmkstart", "bkmkend", "fchars", "lchars", "ftnsep", "ftnsepc",
              "ftncn", "aftnsep", "aftnsepc", "aftncn", "userprops", "docvar", "xmlnstbl", "themedata",
              "colorschememapping", "datastore", "latentstyles", "listpicture", "pgdsctbl", "do", "comment",
              "doccomm", "author", "operator", "title", "subject", "keywords", "company", "manager", "category",
              "creatim", "revtim", "printim", "buptim", "hlinkbase", "datafield", "blipuid", "picprop", "falt",
              "panose", "fname", "mmathPr", "passwordhash", "protusertbl"})
            add(name, Kw::SkipGroup);
        add("fonttbl", Kw::FontTable);
        add("colortbl", Kw::ColorTable);
        add("pict", Kw::Picture);
        add("shpinst", Kw::ShapeInstance);
        add("shptxt", Kw::ShapeText);
        add("shppict", Kw::ShapePicture);

        add("ansi", Kw::DocCodepage, 1252);
        add("mac", Kw::DocCodepage, 10000);
        add("pc", Kw::DocCodepage, 437);
        add("pca", Kw::DocCodepage, 850);
        add("ansicpg", Kw::AnsiCodepage);
        add("deff", Kw::DefaultFont);
        add("f", Kw::Font);
        add("fcharset", Kw::Charset);
        add("cpg", Kw::FontCodepage);
        add("red", Kw::Red);
        add("green", Kw::Green);
        add("blue", Kw::Blue);

        add("plain", Kw::Plain);
        add("b", Kw::Bold);
        add("i", Kw::Italic);
        // Double, thick and word-only underlines all show as a single underline.
        for (const char *name : {"ul", "uldb", "ulth", "ulw"})
            add(name, Kw::Underline, QTextCharFormat::SingleUnderline);
        for (const char *name : {"uld", "ulthd"})
            add(name, Kw::Underline, QTextCharFormat::DotLine);
        for (const char *name : {"uldash", "ulldash", "ulthdash", "ulthldash"})
            add(name, Kw::Underline, QTextCharFormat::DashUnderline);
        for (const char *name : {"uldashd", "ulthdashd"})
            add(name, Kw::Underline, QTextCharFormat::DashDotLine);
        for (const char *name : {"uldashdd", "ulthdashdd"})
            add(name, Kw::Underline, QTextCharFormat::DashDotDotLine);
        for (const char *name : {"ulwave", "ulhwave", "ululdbwave"})
            add(name, Kw::Underline, QTextCharFormat::WaveUnderline);
        add("ulnone", Kw::Underline, QTextCharFormat::NoUnderline);
        add("strike", Kw::Strike);
        add("striked", Kw::Strike);
        add("v", Kw::Hidden);
        add("fs", Kw::FontSize);
        add("cf", Kw::Foreground);
        add("cb", Kw::Background);
        // \highlight, \cb and \chcbpat all set the same background index.
        add("highlight", Kw::Background);
        add("chcbpat", Kw::Background);
        add("super", Kw::VerticalAlign, QTextCharFormat::AlignSuperScript);
        add("sub", Kw::VerticalAlign, QTextCharFormat::AlignSubScript);
        add("nosupersub", Kw::VerticalAlign, QTextCharFormat::AlignNormal);

        add("pard", Kw::Pard);
        add("ql", Kw::Align, Qt::AlignLeft);
        add("qc", Kw::Align, Qt::AlignHCenter);
        add("qr", Kw::Align, Qt::AlignRight);
        add("qj", Kw::Align, Qt::AlignJustify);
        add("qd", Kw::Align, Qt::AlignJustify);
        add("li", Kw::LeftIndent);
        add("lin", Kw::LeftIndent);
        add("ri", Kw::RightIndent);
        add("rin", Kw::RightIndent);
        add("fi", Kw::FirstIndent);
        add("sb", Kw::SpaceBefore);
        add("sa", Kw::SpaceAfter);
        add("ltrpar", Kw::LeftToRight);
        add("rtlpar", Kw::RightToLeft);
        add("intbl", Kw::InTable);
        add("itap", Kw::NestLevel);
        add("par", Kw::Par);
        // Page and section breaks end the paragraph in the same way as \par.
        add("page", Kw::Par);
        add("sect", Kw::Par);
        add("cell", Kw::Cell);
        add("row", Kw::Row);

        add("trowd", Kw::RowDefaults);
        add("cellx", Kw::CellRight);
        add("trgaph", Kw::RowGap);
        add("trleft", Kw::RowLeft);
        // These words set cellBorder_, and a border style word that follows one of them marks the
        // row as having borders.
        for (const char *name : {"clbrdrt", "clbrdrb", "clbrdrl", "clbrdrr", "trbrdrt", "trbrdrb", "trbrdrl",
                                 "trbrdrr", "trbrdrh", "trbrdrv"})
            add(name, Kw::CellBorder);
        for (const char *name :
             {"brdrs", "brdrth", "brdrsh", "brdrdb", "brdrdot", "brdrdash", "brdrhair", "brdrinset", "brdroutset",
              "brdrtriple", "brdrdashsm", "brdrdashd", "brdrdashdd", "brdrdashdot", "brdrdashdotdot",
              "brdrdashdotstr", "brdrwavy", "brdrwavydb", "brdrengrave", "brdremboss", "brdrframe", "brdrtnthsg",
              "brdrthtnsg", "brdrtnthtnsg", "brdrtnthmg", "brdrthtnmg", "brdrtnthtnmg", "brdrtnthlg",
              "brdrthtnlg", "brdrtnthtnlg"})
            add(name, Kw::BorderStyle);
        // \brdrnone, and the paragraph border sides, which end a cell border's words
        for (const char *name : {"brdrnone", "brdrt", "brdrb", "brdrl", "brdrr", "brdrbtw", "brdrbar", "box"})
            add(name, Kw::BorderNone);

        add("tab", Kw::Char, '\t');
        add("line", Kw::Char, QChar::LineSeparator);
        add("emdash", Kw::Char, 0x2014);
        add("endash", Kw::Char, 0x2013);
        add("bullet", Kw::Char, 0x2022);
        add("lquote", Kw::Char, 0x2018);
        add("rquote", Kw::Char, 0x2019);
        add("ldblquote", Kw::Char, 0x201C);
        add("rdblquote", Kw::Char, 0x201D);
        add("emspace", Kw::Char, 0x2003);
        add("enspace", Kw::Char, 0x2002);
        add("qmspace", Kw::Char, 0x2005);
        add("zwj", Kw::Char, 0x200D);
        add("zwnj", Kw::Char, 0x200C);
        add("nestcell", Kw::Char, '\t'); // cells of a table inside a cell stand in one line
        add("nestrow", Kw::Char, QChar::LineSeparator);
        add("u", Kw::Unicode);
        add("uc", Kw::UnicodeSkip);
        add("bin", Kw::Bin);

        add("pngblip", Kw::Blip, Png);
        add("jpegblip", Kw::Blip, Jpeg);
        // These kinds only record the picture's kind; finishPicture then passes over such
        // pictures.
        for (const char *name : {"wmetafile", "emfblip", "macpict", "pmmetafile", "dibitmap", "wbitmap"})
            add(name, Kw::Blip, OtherPicture);
        add("picwgoal", Kw::PicWidthGoal);
        add("pichgoal", Kw::PicHeightGoal);
        add("picscalex", Kw::PicScaleX);
        add("picscaley", Kw::PicScaleY);
        return t;
    }();
    return table;
}

enum class Destination {
    Body,       // text that is shown
    FontTable,  // font names end with ';'
    ColorTable, // colours end with ';'
    Picture,    // hex or \bin picture data
    Shape,      // a drawing object: only its picture and text box are shown
    Skip,       // nothing is shown
};

// The text properties that decide a run's format. key() lets CharProps serve as the key of
// formats_ and be compared when deciding whether a new run starts.
struct CharProps {
    int font = -1;
    int halfPoints = kDefaultHalfPoints;
    bool bold = false;
    bool italic = false;
    bool strike = false;
    bool hidden = false;
    int underline = QTextCharFormat::NoUnderline;
    int foreground = -1; // colour table indices; -1 and empty entries are automatic
    int background = -1;
    int verticalAlignment = QTextCharFormat::AlignNormal;

    auto key() const
    {
        return std::tie(font, halfPoints, bold, italic, strike, hidden, underline, foreground, background,
                        verticalAlignment);
    }
    bool operator==(const CharProps &other) const { return key() == other.key(); }
    bool operator!=(const CharProps &other) const { return !(*this == other); }
    bool operator<(const CharProps &other) const { return key() < other.key(); }
};

// All lengths are in twips, as RTF gives them; blockFormat converts them to pixels.
struct ParaProps {
    int alignment = Qt::AlignLeft;
    int leftIndent = 0; // twips
    int rightIndent = 0;
    int firstIndent = 0;
    int spaceBefore = 0;
    int spaceAfter = 0;
    bool rightToLeft = false;
    bool inTable = false;
};

// A copy of this state is pushed at each group, so whatever a group changes is undone when it
// closes.
struct State {
    Destination dest = Destination::Body;
    CharProps chars;
    ParaProps para;
    int unicodeSkip = 1; // \ucN: the fallback characters that follow each \uN
};

struct Font {
    QString family;
    int charsetCodepage = 0;
    int codepage = 0; // \cpgN, above the character set
};

// Gathers the properties and data of one \pict group. It is reset when \pict starts and again
// after finishPicture.
struct Picture {
    int kind = NoPicture;
    int widthGoal = 0; // twips
    int heightGoal = 0;
    int scaleX = 100; // percent
    int scaleY = 100;
    QByteArray data;
    int nibble = -1; // the first half of a hex byte
};

class Parser {
public:
    // rowDefinition_ is declared before writer_, so it already exists when writer_ is constructed
    // with it. That member order must stay.
    Parser(QTextDocument *doc, QByteArrayView data, DecodedPictures &pictures)
        : doc_(doc), tokens_(data), writer_(doc, rowDefinition_), decoded_(pictures)
    {
    }

    void run();

private:
    void openGroup();
    bool closeGroup();
    void word(const Token &t, bool starred);
    void bodyWord(const Keyword &k, const Token &t);
    void symbol(uchar c);
    void byte(uchar b);
    void text(QByteArrayView run);
    void binary(const Token &t);
    void finishDocument();

    QByteArrayView skipFallback(QByteArrayView run);
    void beginRun();
    void appendBytes(QByteArrayView bytes);
    void appendChar(char32_t c);
    void decodeBytes();
    void flushText();

    void finishFontName();
    void finishColor();
    void appendHex(QByteArrayView run);
    void finishPicture(const State &host);
    QImage decodePicture(const QByteArray &data);

    int fontCodepage(int font) const;
    bool isSymbolFont(int font) const;
    QTextCharFormat charFormat(const CharProps &p);
    QTextBlockFormat blockFormat(const ParaProps &p) const;

    QTextDocument *doc_;
    Tokenizer tokens_;
    RowDefinition rowDefinition_;
    DocumentWriter writer_;
    TextDecoder decoder_;

    State state_;
    std::vector<State> stack_;
    int ignoredDepth_ = 0; // groups beyond kMaxDepth, open now
    bool starred_ = false; // "\*" came; the next word names a destination
    int fallback_ = 0;     // characters still to drop after \uN

    // 1252 stays until \ansi, \mac, \pc, \pca or a positive \ansicpg replaces it.
    int docCodepage_ = 1252;
    // This is the \deffN font, which \plain restores.
    int defaultFont_ = -1;
    std::map<int, Font> fonts_;
    // fontId_ is the font table entry being read. Its name bytes gather in fontName_ until a ';'
    // or the table's end.
    int fontId_ = 0;
    QByteArray fontName_;
    QList<QColor> colors_;
    // These are the components of the colour being read. colorGiven_ tells an entry with no
    // components, which means the automatic colour, from black.
    int red_ = 0, green_ = 0, blue_ = 0;
    bool colorGiven_ = false;
    bool cellBorder_ = false; // the border words that follow describe a cell's side

    Picture picture_;
    int pictureCount_ = 0;
    qint64 picturePixels_ = 0; // of the pictures shown so far
    DecodedPictures &decoded_;
    size_t decodedCount_ = 0; // pictures decoded, or taken from decoded_, so far

    // The current run: text of one format, with its last bytes not yet decoded.
    CharProps runChars_;
    // Whether the run's text belongs to a paragraph inside a table. Text in and out of a table
    // never shares a run.
    bool runInTable_ = false;
    QString runText_;
    QByteArray runBytes_;
    // The code page that runBytes_ was written in.
    int runCodepage_ = 0;

    // The formats made so far, until the font or colour table changes: the
    // same properties give the same format object, which the document finds
    // at once among its formats.
    std::map<CharProps, QTextCharFormat> formats_;

    // The fonts the document's formats ask for: face, half-points, bold, italic,
    // vertical alignment (Qt makes super- and subscripts a size of their own).
    std::set<std::tuple<QString, int, bool, bool, int>> fontsUsed_;
};

void Parser::run()
{
    for (;;) {
        const Token t = tokens_.next();
        // \* applies only to the token right after it; any other token clears it.
        const bool starred = std::exchange(starred_, false);
        switch (t.kind) {
        case Token::End:
            finishDocument();
            return;
        case Token::OpenGroup:
            openGroup();
            break;
        case Token::CloseGroup:
            // After the outermost group closes the document is already finished, and the rest of
            // the data is ignored.
            if (!closeGroup())
                return;
            break;
        case Token::Word:
            word(t, starred);
            break;
        case Token::Symbol:
            symbol(t.ch);
            break;
        case Token::Byte:
            byte(t.ch);
            break;
        case Token::Text:
            text(t.text);
            break;
        }
    }
}

void Parser::openGroup()
{
    fallback_ = 0;
    // Past kMaxDepth nothing is pushed. ignoredDepth_ counts the deeper groups so that their
    // closing braces are matched, and every handler drops content while it is positive.
    if (ignoredDepth_ > 0 || stack_.size() >= size_t(kMaxDepth)) {
        ++ignoredDepth_;
        return;
    }
    stack_.push_back(state_);
}

// Returns false when the document's outermost group has closed.
bool Parser::closeGroup()
{
    fallback_ = 0;
    if (ignoredDepth_ > 0) {
        --ignoredDepth_;
        return true;
    }
    // A stack of one entry means the {\rtf group itself is closing. An empty stack, from a '}'
    // before any '{', ends the document as well.
    if (stack_.size() <= 1) {
        finishDocument(); // what follows the document's group is not part of it
        return false;
    }
    // The destination of the closing group is read before the state is restored, because the font
    // table and picture checks below need it.
    const Destination closing = state_.dest;
    state_ = stack_.back();
    stack_.pop_back();
    if (closing == Destination::FontTable)
        finishFontName(); // the last name of a table may lack its ';'
    // A group nested inside a picture does not end the picture. The picture is placed with the
    // restored state of its host, which decides whether it is hidden and whether it sits in a
    // table.
    if (closing == Destination::Picture && state_.dest != Destination::Picture)
        finishPicture(state_);
    return true;
}

void Parser::word(const Token &t, bool starred)
{
    // fromRawData avoids copying the word for the lookup. A word missing from the table gives
    // Keyword's defaults.
    const Keyword k = keywords().value(QByteArray::fromRawData(t.text.data(), t.text.size()));
    if (k.kind == Kw::Bin) {
        binary(t); // its data must be stepped over in every destination
        return;
    }
    // \bin is handled above this check, so that its data is stepped over even inside ignored
    // groups.
    if (ignoredDepth_ > 0)
        return;
    if (fallback_ > 0) {
        --fallback_;
        return;
    }
    // \shppict and \shpinst usually come starred, yet they are read. \shppict changes nothing, so
    // its inner \pict is read in the current destination.
    if (starred && k.kind != Kw::ShapePicture && k.kind != Kw::ShapeInstance) {
        state_.dest = Destination::Skip; // "\*": a destination to pass over unless we know it
        return;
    }
    const Destination dest = state_.dest;
    // Inside a skipped group nothing turns output back on, \shptxt included.
    if (dest == Destination::Skip)
        return;

    switch (k.kind) {
    case Kw::SkipGroup:
        state_.dest = Destination::Skip;
        return;
    case Kw::FontTable:
        // A font table is only read from the body; a font table met anywhere else is skipped.
        state_.dest = dest == Destination::Body ? Destination::FontTable : Destination::Skip;
        return;
    case Kw::ColorTable:
        state_.dest = dest == Destination::Body ? Destination::ColorTable : Destination::Skip;
        // A new colour table replaces the old one. Cached formats hold colours from the old table,
        // so they are dropped as well.
        colors_.clear();
        formats_.clear();
        return;
    case Kw::Picture:
        if (dest == Destination::Body || dest == Destination::Shape) {
            state_.dest = Destination::Picture;
            picture_ = Picture();
        } else {
            state_.dest = Destination::Skip;
        }
        return;
    case Kw::ShapeInstance:
        // Inside a shape only \pict and \shptxt are recognised; its other words and text show
        // nothing.
        state_.dest = dest == Destination::Body ? Destination::Shape : Destination::Skip;
        return;
    case Kw::ShapeText:
        // \shptxt turns the shape's group back into body text, so the text of the shape's text box
        // is shown.
        if (dest == Destination::Shape)
            state_.dest = Destination::Body;
        return;
    default:
        break;
    }

    switch (dest) {
    case Destination::Body:
        bodyWord(k, t);
        break;
    case Destination::FontTable:
        if (k.kind == Kw::Font) {
            finishFontName();
            fontId_ = t.param;
            // operator[] creates the entry, so a font that never gets a name still keeps its
            // character set and code page.
            fonts_[fontId_];
        } else if (k.kind == Kw::Charset) {
            fonts_[fontId_].charsetCodepage = codepageForCharset(t.param);
        } else if (k.kind == Kw::FontCodepage) {
            // A negative \cpg counts as no code page.
            fonts_[fontId_].codepage = std::max(0, t.param);
        } else if (k.kind == Kw::Unicode) {
            fallback_ = state_.unicodeSkip;
        }
        break;
    case Destination::ColorTable:
        if (k.kind == Kw::Red || k.kind == Kw::Green || k.kind == Kw::Blue) {
            const int value = std::clamp(t.param, 0, 255);
            (k.kind == Kw::Red ? red_ : k.kind == Kw::Green ? green_ : blue_) = value;
            colorGiven_ = true;
        }
        break;
    case Destination::Picture:
        switch (k.kind) {
        case Kw::Blip: picture_.kind = k.value; break;
        // Goals are clamped to 0..kMaxTwips and scales to 1..1000 percent, so a shown size never
        // reaches zero or below.
        case Kw::PicWidthGoal: picture_.widthGoal = std::clamp(t.param, 0, kMaxTwips); break;
        case Kw::PicHeightGoal: picture_.heightGoal = std::clamp(t.param, 0, kMaxTwips); break;
        case Kw::PicScaleX: picture_.scaleX = std::clamp(t.param, 1, 1000); break;
        case Kw::PicScaleY: picture_.scaleY = std::clamp(t.param, 1, 1000); break;
        default: break;
        }
        break;
    case Destination::Shape:
    case Destination::Skip:
        break;
    }
}

void Parser::bodyWord(const Keyword &k, const Token &t)
{
    // A word with no parameter, or with a nonzero one, turns its property on. For example, \b
    // turns bold on and \b0 turns it off.
    const bool on = !t.hasParam || t.param != 0;
    // The parameter is clamped once, to ±kMaxTwips, for all the indent, spacing and cell words
    // below.
    const int twips = std::clamp(t.param, -kMaxTwips, kMaxTwips);
    CharProps &chars = state_.chars;
    ParaProps &para = state_.para;
    switch (k.kind) {
    case Kw::DocCodepage: docCodepage_ = k.value; break;
    // \ansicpg0 or a negative value keeps the previous code page.
    case Kw::AnsiCodepage: if (t.param > 0) docCodepage_ = t.param; break;
    case Kw::DefaultFont:
        defaultFont_ = t.param;
        // \deff also sets the current font, so text before any \f uses the default font.
        chars.font = t.param;
        break;
    case Kw::Font: chars.font = t.param; break;

    case Kw::Plain:
        // \plain resets the character properties but sets the font to the default font rather than
        // -1.
        chars = CharProps();
        chars.font = defaultFont_;
        break;
    case Kw::Bold: chars.bold = on; break;
    case Kw::Italic: chars.italic = on; break;
    case Kw::Underline: chars.underline = on ? k.value : int(QTextCharFormat::NoUnderline); break;
    case Kw::Strike: chars.strike = on; break;
    case Kw::Hidden: chars.hidden = on; break;
    // For example, \fs1 gives 4 (2 pt), \fs400 gives 288 (144 pt), and \fs0 or a missing parameter
    // gives the default of 24.
    case Kw::FontSize:
        // From 2 points: Qt shows super- and subscripts at two thirds of the size,
        // in whole points, and a smaller font would have none.
        chars.halfPoints = t.param > 0 ? std::clamp(t.param, 4, kMaxHalfPoints) : kDefaultHalfPoints;
        break;
    case Kw::Foreground: chars.foreground = t.param; break;
    case Kw::Background: chars.background = t.param; break;
    case Kw::VerticalAlign: chars.verticalAlignment = k.value; break;

    case Kw::Pard:
        // \pard resets every paragraph property, table membership included, and ends any pending
        // cell border words.
        para = ParaProps();
        cellBorder_ = false;
        break;
    case Kw::Align: para.alignment = k.value; break;
    case Kw::LeftIndent: para.leftIndent = twips; break;
    case Kw::RightIndent: para.rightIndent = twips; break;
    case Kw::FirstIndent: para.firstIndent = twips; break;
    case Kw::SpaceBefore: para.spaceBefore = std::max(0, twips); break;
    case Kw::SpaceAfter: para.spaceAfter = std::max(0, twips); break;
    case Kw::LeftToRight: para.rightToLeft = false; break;
    case Kw::RightToLeft: para.rightToLeft = true; break;
    case Kw::InTable: para.inTable = true; break;
    // Nesting levels are not kept: any positive \itap counts as being in a table, and \itap0
    // leaves the table.
    case Kw::NestLevel: para.inTable = t.param > 0; break;
    case Kw::Par:
        // The pending run is flushed first, so its text lands in the paragraph that this word
        // ends.
        flushText();
        writer_.endParagraph(blockFormat(para), charFormat(chars), para.inTable);
        break;
    case Kw::Cell:
        flushText();
        writer_.endCell(blockFormat(para));
        break;
    case Kw::Row:
        flushText();
        writer_.endRow();
        break;

    case Kw::RowDefaults:
        // writer_ holds a reference to rowDefinition_, so it sees this new, empty row definition.
        rowDefinition_ = RowDefinition();
        cellBorder_ = false;
        break;
    case Kw::CellRight:
        // Cell boundaries beyond kMaxColumns are dropped.
        if (rowDefinition_.cellRight.size() < size_t(kMaxColumns))
            rowDefinition_.cellRight.push_back(twips);
        break;
    case Kw::RowGap: rowDefinition_.gap = std::max(0, twips); break;
    case Kw::RowLeft: rowDefinition_.left = twips; break;
    case Kw::CellBorder: cellBorder_ = true; break;
    case Kw::BorderStyle: if (cellBorder_) rowDefinition_.borders = true; break;
    case Kw::BorderNone: cellBorder_ = false; break;

    case Kw::Char: appendChar(char32_t(k.value)); break;
    case Kw::Unicode:
        appendChar(char32_t(t.param < 0 ? t.param + 65536 : std::min(t.param, 0xFFFF)));
        // The next unicodeSkip text characters, words, symbols or bytes are dropped.
        fallback_ = state_.unicodeSkip;
        break;
    case Kw::UnicodeSkip: state_.unicodeSkip = std::clamp(t.param, 0, 255); break;
    default: break;
    }
}

void Parser::symbol(uchar c)
{
    if (c == '*') {
        starred_ = true;
        return;
    }
    // Tokens inside ignored groups are dropped here, but only after a "\*" has been recorded
    // above.
    if (ignoredDepth_ > 0 || c == '\'')
        return; // '\'': a \'h escape cut short
    if (fallback_ > 0) {
        --fallback_;
        return;
    }
    // Escaped braces and backslashes stand for themselves.
    const bool literal = c == '\\' || c == '{' || c == '}';
    if (state_.dest == Destination::FontTable && literal) {
        fontName_.append(char(c));
        return;
    }
    if (state_.dest != Destination::Body)
        return;
    switch (c) {
    case '~': appendChar(QChar::Nbsp); break;
    case '-': appendChar(QChar::SoftHyphen); break;
    case '_': appendChar(0x2011); break; // non-breaking hyphen
    default:
        if (literal)
            appendChar(c);
        break; // \: (index entries), \| (formulas) and the rest show nothing
    }
}

void Parser::byte(uchar b)
{
    if (ignoredDepth_ > 0)
        return;
    if (fallback_ > 0) {
        --fallback_;
        return;
    }
    const char c = char(b);
    // Escaped bytes count only in the body and in font names. Font name bytes are decoded later,
    // in finishFontName, with the font's code page.
    if (state_.dest == Destination::Body)
        appendBytes(QByteArrayView(&c, 1));
    else if (state_.dest == Destination::FontTable)
        fontName_.append(c);
}

void Parser::text(QByteArrayView run)
{
    if (ignoredDepth_ > 0)
        return;
    switch (state_.dest) {
    case Destination::Body:
        // skipFallback drops the first fallback_ bytes of the text. For example, with a count of
        // 1, "?abc" becomes "abc".
        appendBytes(skipFallback(run));
        break;
    case Destination::FontTable:
        for (const char c : skipFallback(run)) {
            if (c == ';')
                finishFontName();
            else
                fontName_.append(c);
        }
        break;
    case Destination::ColorTable:
        // Only ';' counts in the colour table, and each one ends an entry. "\red0\green0\blue0;"
        // gives black, while a bare ";" gives an automatic colour.
        for (const char c : run) {
            if (c == ';')
                finishColor();
        }
        break;
    case Destination::Picture:
        appendHex(run);
        break;
    case Destination::Shape:
    case Destination::Skip:
        break;
    }
}

void Parser::binary(const Token &t)
{
    // takeBinary steps over the data whatever the destination; a \bin with no parameter takes 0
    // bytes.
    const QByteArrayView data = tokens_.takeBinary(t.hasParam ? t.param : 0);
    if (ignoredDepth_ > 0)
        return;
    // The whole \bin counts as one fallback character.
    if (fallback_ > 0) {
        --fallback_;
        return;
    }
    if (state_.dest == Destination::Picture)
        picture_.data.append(data);
}

void Parser::finishDocument()
{
    // A document that ends inside an open picture group still shows the picture.
    if (state_.dest == Destination::Picture)
        finishPicture(state_);
    flushText();
    writer_.finish(blockFormat(state_.para));
}

QByteArrayView Parser::skipFallback(QByteArrayView run)
{
    const qsizetype n = std::min<qsizetype>(fallback_, run.size());
    fallback_ -= int(n);
    return run.sliced(n);
}

// Text of a new format, or of a paragraph in or out of a table, starts a new run.
void Parser::beginRun()
{
    const CharProps &chars = state_.chars;
    const bool inTable = state_.para.inTable;
    // Runs are compared by their properties, not by their format objects.
    if (chars != runChars_ || inTable != runInTable_) {
        flushText();
        runChars_ = chars;
        runInTable_ = inTable;
    }
}

void Parser::appendBytes(QByteArrayView bytes)
{
    // Hidden text is dropped before it can join a run or split one.
    if (bytes.isEmpty() || state_.chars.hidden)
        return;
    beginRun();
    const int codepage = fontCodepage(state_.chars.font);
    // The bytes already gathered are decoded in their own code page before bytes in a different
    // one join them. A change of font already flushes the run through beginRun, so this covers a
    // change of the document's code page in the middle of a run.
    if (codepage != runCodepage_)
        decodeBytes();
    runCodepage_ = codepage;
    runBytes_.append(bytes);
}

void Parser::appendChar(char32_t c)
{
    if (state_.chars.hidden)
        return;
    beginRun();
    // Pending bytes are decoded first, so that the character stays after them in order.
    decodeBytes();
    // Symbol fonts keep their signs in the private use area U+F020..U+F0FF.
    const int codepage = fontCodepage(state_.chars.font);
    if (c >= 0xF020 && c <= 0xF0FF && (codepage == kSymbolCodepage || codepage == kWingdingsCodepage)) {
        c = codepage == kSymbolCodepage ? symbolChar(uchar(c)) : wingdingsChar(uchar(c));
        if (c == 0)
            return;
    }
    runText_.append(QChar(char16_t(c)));
}

void Parser::decodeBytes()
{
    if (runBytes_.isEmpty())
        return;
    runText_ += decoder_.decode(runBytes_, runCodepage_);
    runBytes_.clear();
}

void Parser::flushText()
{
    decodeBytes();
    if (runText_.isEmpty())
        return;
    const QString text = cleanText(runText_);
    runText_.clear();
    // A run that is empty after cleanText adds nothing to the document.
    if (!text.isEmpty())
        writer_.insertText(text, charFormat(runChars_), runInTable_);
}

// Windows names the code-page variants of its fonts "Arial Cyr", "Times New Roman
// CE" and so on and maps them to the font itself; so do we.
QString fontFamily(QString name)
{
    // Only the first matching suffix is removed, and case does not matter. For example, "Arial
    // Cyr" becomes "Arial".
    name = name.trimmed();
    for (const char *suffix : {" Cyr", " CE", " Greek", " Tur", " Baltic"}) {
        if (name.endsWith(QLatin1String(suffix), Qt::CaseInsensitive)) {
            name.chop(qsizetype(qstrlen(suffix)));
            break;
        }
    }
    return name;
}

void Parser::finishFontName()
{
    if (fontName_.isEmpty())
        return;
    Font &font = fonts_[fontId_];
    // \cpg comes first, then the character set. A symbol or unknown character set falls back to
    // the document's code page, because the name itself is ordinary text.
    const int codepage = font.codepage > 0 ? font.codepage
                         : font.charsetCodepage == kSymbolCodepage || font.charsetCodepage == 0
                             ? docCodepage_
                             : font.charsetCodepage;
    font.family = fontFamily(decoder_.decode(fontName_, codepage));
    fontName_.clear();
    // Cached formats may carry the font's earlier family, so they are dropped.
    formats_.clear();
}

void Parser::finishColor()
{
    // An entry with no components becomes an invalid QColor, which charFormat treats as the
    // automatic colour.
    colors_.append(colorGiven_ ? QColor(red_, green_, blue_) : QColor());
    red_ = green_ = blue_ = 0;
    colorGiven_ = false;
    formats_.clear();
}

void Parser::appendHex(QByteArrayView run)
{
    for (const char c : run) {
        const int value = hexValue(c);
        if (value < 0)
            continue;
        if (picture_.nibble < 0) {
            picture_.nibble = value;
        } else {
            // Two hex digits make one byte, high digit first: '8' followed by '9' gives 0x89.
            // Skipped characters such as line breaks never split a pair, and an odd last digit is
            // lost when the picture is reset.
            picture_.data.append(char(picture_.nibble * 16 + value));
            picture_.nibble = -1;
        }
    }
}

// Shows a PNG or JPEG picture at its place; metafiles and device-dependent
// bitmaps are passed over.
void Parser::finishPicture(const State &host)
{
    // std::exchange leaves picture_ fresh for the next \pict.
    const Picture picture = std::exchange(picture_, Picture());
    if ((picture.kind != Png && picture.kind != Jpeg) || host.chars.hidden)
        return;
    const QImage image = decodePicture(picture.data);
    if (image.isNull())
        return;
    // pictureCount_ grows with every shown picture, so each resource name is unique within the
    // document.
    const QString name = QStringLiteral("rtf-picture:%1").arg(++pictureCount_);
    doc_->addResource(QTextDocument::ImageResource, QUrl(name), image);
    // A goal size replaces the pixel size, and the scale percentages then apply. For example, a
    // 400×300 picture with no goals and \picscalex50 shows 200 pixels wide; both sides are then
    // clamped to 1..kMaxPictureSide.
    const double width = picture.widthGoal > 0 ? twipsToPixels(picture.widthGoal) : image.width();
    const double height = picture.heightGoal > 0 ? twipsToPixels(picture.heightGoal) : image.height();
    QTextImageFormat format;
    format.setName(name);
    format.setWidth(std::clamp(width * picture.scaleX / 100.0, 1.0, double(kMaxPictureSide)));
    format.setHeight(std::clamp(height * picture.scaleY / 100.0, 1.0, double(kMaxPictureSide)));
    // Pending text is flushed first, so the picture lands after it.
    flushText();
    writer_.insertImage(format, host.para.inTable);
}

QImage Parser::decodePicture(const QByteArray &data)
{
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer); // by content: writers do mislabel their pictures
    // The size is read from the header before decoding. A picture refused by its size, by the
    // picture count or by the document's pixel budget yields a null image and is passed over.
    const QSize size = reader.size();
    const qint64 pixels = qint64(size.width()) * size.height();
    if (!size.isValid() || size.width() > kMaxPictureSide || size.height() > kMaxPictureSide
        || pixels > kMaxPicturePixels || pictureCount_ >= kMaxPictures
        || picturePixels_ + pixels > kMaxDocumentPicturePixels)
        return QImage();
    // The pixels count against the budget as soon as the size passes, before the picture is
    // decoded.
    picturePixels_ += pixels;
    // A later parse of the same data makes the same checks in the same order, so its nth decoded
    // picture is the nth one stored in decoded_.
    if (decodedCount_ < decoded_.size())
        return decoded_[decodedCount_++];
    // JPEG goes through libjpeg, as every JPEG picture of the programs does.
    QImage image;
    // FF D8 is the JPEG start-of-image marker. If libjpeg fails, QImageReader tries the data next.
    if (data.startsWith("\xFF\xD8"))
        image = decodeJpeg(data);
    if (image.isNull())
        image = reader.read();
    decoded_.push_back(image);
    ++decodedCount_;
    return image;
}

int Parser::fontCodepage(int font) const
{
    const auto found = fonts_.find(font);
    if (found == fonts_.end())
        return docCodepage_;
    const Font &f = found->second;
    if (f.codepage > 0)
        return f.codepage;
    // A symbol font whose face starts with "Wingdings" reads through wingdingsChar; every other
    // symbol font reads through symbolChar.
    if (f.charsetCodepage == kSymbolCodepage && f.family.startsWith(QLatin1String("Wingdings"), Qt::CaseInsensitive))
        return kWingdingsCodepage;
    // A charset code page of 0 comes from a missing \fcharset, from \fcharset1 or from an unknown
    // character set, and all of these use the document's code page.
    return f.charsetCodepage != 0 ? f.charsetCodepage : docCodepage_;
}

bool Parser::isSymbolFont(int font) const
{
    const int codepage = fontCodepage(font);
    return codepage == kSymbolCodepage || codepage == kWingdingsCodepage;
}

QTextCharFormat Parser::charFormat(const CharProps &p)
{
    const auto made = formats_.find(p);
    if (made != formats_.end())
        return made->second;
    QTextCharFormat f;
    const auto font = fonts_.find(p.font);
    // Text of a symbol font has been turned into Unicode; it shows in the
    // surrounding face.
    QString family;
    if (font != fonts_.end() && !font->second.family.isEmpty() && !isSymbolFont(p.font)) {
        family = font->second.family;
        f.setFontFamilies({family});
    }
    // Fonts are counted by face, size, weight, slant and vertical alignment; colours, underline
    // and strike-out add none. The distinct font past kMaxFonts throws.
    fontsUsed_.emplace(family, p.halfPoints, p.bold, p.italic, p.verticalAlignment);
    if (fontsUsed_.size() > size_t(kMaxFonts))
        throw BoundExceeded{tooManyFonts()};
    // Half-points become points, so the default 24 gives 12 pt.
    f.setFontPointSize(p.halfPoints / 2.0);
    f.setFontWeight(p.bold ? QFont::Bold : QFont::Normal);
    f.setFontItalic(p.italic);
    f.setUnderlineStyle(QTextCharFormat::UnderlineStyle(p.underline));
    f.setFontStrikeOut(p.strike);
    f.setVerticalAlignment(QTextCharFormat::VerticalAlignment(p.verticalAlignment));
    // Indices out of range, and indices of automatic entries, leave the default colour in place.
    if (p.foreground >= 0 && p.foreground < colors_.size() && colors_[p.foreground].isValid())
        f.setForeground(colors_[p.foreground]);
    if (p.background >= 0 && p.background < colors_.size() && colors_[p.background].isValid())
        f.setBackground(colors_[p.background]);
    // Cached until the font or colour table changes, so the same properties return the same format
    // object.
    formats_.emplace(p, f);
    return f;
}

QTextBlockFormat Parser::blockFormat(const ParaProps &p) const
{
    QTextBlockFormat f;
    f.setAlignment(Qt::Alignment(p.alignment));
    f.setLeftMargin(twipsToPixels(p.leftIndent));
    f.setRightMargin(twipsToPixels(p.rightIndent));
    f.setTextIndent(twipsToPixels(p.firstIndent));
    f.setTopMargin(twipsToPixels(p.spaceBefore));
    f.setBottomMargin(twipsToPixels(p.spaceAfter));
    if (p.rightToLeft)
        f.setLayoutDirection(Qt::RightToLeft);
    return f;
}

} // namespace

// Data that is not RTF: the rich-edit box shows it as text, here UTF-8 when it
// reads as such and code page 1251 (the lab machines' own) otherwise.
void readPlainText(QTextDocument *doc, const QByteArray &data)
{
    QStringDecoder utf8(QStringConverter::Utf8);
    QString text = utf8.decode(data);
    // One invalid UTF-8 sequence anywhere sends the whole data through code page 1251.
    if (utf8.hasError())
        text = TextDecoder().decode(data, 1251);
    // CRLF is replaced before a lone CR, so "a\r\nb" gives two lines rather than three.
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    const QStringList lines = text.split(QLatin1Char('\n'));
    QTextCursor cursor(doc);
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString line = cleanText(lines[i]);
        // Each line is checked after cleaning, against the same bound as a paragraph of RTF.
        if (line.size() > kMaxParagraphLength)
            throw BoundExceeded{paragraphTooLong()};
        // The first line goes into the document's existing first block; each later line opens a
        // new block.
        if (i > 0)
            cursor.insertBlock();
        cursor.insertText(line);
    }
}

bool isRtf(const QByteArray &data)
{
    qsizetype i = 0;
    // Leading spaces, tabs and line breaks are skipped, so "\r\n{\rtf1" still counts as RTF.
    while (i < data.size() && (data[i] == ' ' || data[i] == '\t' || data[i] == '\r' || data[i] == '\n'))
        ++i;
    return QByteArrayView(data).sliced(i).startsWith("{\\rtf");
}

void parseRtf(QTextDocument *doc, QByteArrayView data, DecodedPictures &pictures)
{
    // The Parser lives only for this call. run returns once the tokens end or the outermost group
    // closes.
    Parser(doc, data, pictures).run();
}

} // namespace toolkit::rtf
