// The reader's parts live in rtf/, in the order the data flows: the bounds
// check walks the tokens once, then the tokenizer cuts the bytes into tokens,
// the parser turns them into calls on the document writer, which builds the
// document; code pages decode the text on the way.
#include "toolkit/rtfreader.h"

#include "toolkit/rtf/bounds.h"
#include "toolkit/rtf/parser.h"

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

} // namespace

void readRtf(QTextDocument *doc, const QByteArray &data)
{
    const QString bound = rtf::boundExceeded(data);
    if (!bound.isEmpty())
        throw ERtfBoundError(bound);
    const bool undo = doc->isUndoRedoEnabled();
    doc->setUndoRedoEnabled(false);
    doc->clear();
    {
        QTextCursor batch(doc); // one edit block: the layout runs once, at its end
        batch.beginEditBlock();
        if (rtf::isRtf(data))
            rtf::parseRtf(doc, data);
        else
            rtf::readPlainText(doc, data);
        batch.endEditBlock();
    }
    doc->setUndoRedoEnabled(undo);
    doc->setModified(false);
}

void loadRtfFile(QTextDocument *doc, const QString &path)
{
    const QByteArray data = readBoundedFile(path);
    try {
        readRtf(doc, data);
    } catch (const ERtfBoundError &e) {
        throw refused(path, e.message());
    }
}

} // namespace toolkit
