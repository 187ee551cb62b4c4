// The reader's parts live in rtf/, in the order the data flows: the bounds
// check walks the tokens once, then the tokenizer cuts the bytes into tokens,
// the parser turns them into calls on the document writer, which builds the
// document; code pages decode the text on the way.
#include "toolkit/rtfreader.h"

#include "toolkit/rtf/bounds.h"
#include "toolkit/rtf/pages.h"
#include "toolkit/rtf/parser.h"
#include "toolkit/rtf/writer.h"

#include <QByteArray>
#include <QFile>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace toolkit {
namespace {

EFOpenError refused(const QString &path, const QString &why)
{
    return EFOpenError(EFOpenError::cannotOpen(path).message() + QStringLiteral(": ") + why);
}

// The whole file, read without ever waiting: it is opened non-blocking, so a
// FIFO in its place is refused and not waited on, and its size is known before
// a byte is read.
QByteArray readBoundedFile(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        throw EFOpenError::cannotOpen(path);
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat st {};
    if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode))
        throw EFOpenError::cannotOpen(path);
    if (!S_ISREG(st.st_mode))
        throw refused(path, QStringLiteral("it is not a regular file"));
    if (st.st_size > rtf::kMaxFileBytes)
        throw refused(path, rtf::fileTooLarge());
    // Room for one byte more than the file has: a file that grows while it is
    // read is read on up to the bound and refused beyond it.
    QByteArray data(qsizetype(st.st_size) + 1, Qt::Uninitialized);
    qsizetype got = 0;
    for (;;) {
        const ssize_t n = ::read(fd, data.data() + got, size_t(data.size() - got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            throw EFOpenError::cannotOpen(path);
        if (n == 0)
            break;
        got += n;
        if (got == data.size()) {
            if (got > rtf::kMaxFileBytes)
                throw refused(path, rtf::fileTooLarge());
            data.resize(std::min<qsizetype>(got * 2, rtf::kMaxFileBytes + 1));
        }
    }
    data.resize(got);
    return data;
}

// While it lives, doc is not laid out: a page of no size is not laid out. When
// it ends the page comes back, as high as the document needs, and the layout
// lays the whole document out in steps between events.
class LayoutPause {
public:
    explicit LayoutPause(QTextDocument *doc) : doc_(doc), width_(doc->pageSize().width())
    {
        doc_->setPageSize(QSizeF(0, 0));
    }
    ~LayoutPause() { doc_->setPageSize(QSizeF(width_, rtf::pageHeightFor(*doc_))); }
    LayoutPause(const LayoutPause &) = delete;
    LayoutPause &operator=(const LayoutPause &) = delete;

private:
    QTextDocument *doc_;
    qreal width_;
};

// Writes data into the empty doc, in one edit block.
void build(QTextDocument *doc, const QByteArray &data, rtf::DecodedPictures &pictures)
{
    QTextCursor batch(doc);
    batch.beginEditBlock();
    if (rtf::isRtf(data))
        rtf::parseRtf(doc, data, pictures);
    else
        rtf::readPlainText(doc, data);
    batch.endEditBlock();
}

} // namespace

void readRtf(QTextDocument *doc, const QByteArray &data, const std::function<void()> &ready)
{
    const QString bound = rtf::boundExceeded(data);
    if (!bound.isEmpty())
        throw ERtfBoundError(bound);
    // The bounds of the text are measured on a trial copy, never laid out, so
    // that a refused document leaves doc as it was.
    rtf::DecodedPictures pictures;
    try {
        QTextDocument trial;
        trial.setUndoRedoEnabled(false);
        build(&trial, data, pictures);
        const QString text = rtf::textBoundExceeded(trial);
        if (!text.isEmpty())
            throw ERtfBoundError(text);
    } catch (const rtf::BoundExceeded &e) {
        throw ERtfBoundError(e.why);
    }
    const bool undo = doc->isUndoRedoEnabled();
    doc->setUndoRedoEnabled(false);
    {
        const LayoutPause pause(doc);
        doc->clear();
        build(doc, data, pictures);
        rtf::breakLongWords(doc);
        if (ready)
            ready();
    }
    doc->setUndoRedoEnabled(undo);
    doc->setModified(false);
}

void loadRtfFile(QTextDocument *doc, const QString &path, const std::function<void()> &ready)
{
    const QByteArray data = readBoundedFile(path);
    try {
        readRtf(doc, data, ready);
    } catch (const ERtfBoundError &e) {
        throw refused(path, e.message());
    }
}

} // namespace toolkit
