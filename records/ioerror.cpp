/*
 * Maps system errno values to the programs' I/O codes and codes to their message text; each
 * EInOutError keeps its code and takes that text, or a given one, as its message.
 */
#include "ioerror.h"

#include <cerrno>

namespace records {

std::string ioErrorText(int code)
{
    switch (code) {
    case kFileNotFound: return "File not found";
    case kPathNotFound: return "Invalid filename";
    case kTooManyOpenFiles: return "Too many open files";
    case kAccessDenied: return "File access denied";
    case kReadBeyondEnd: return "Read beyond end of file";
    case kDiskFull: return "Disk full";
    case kInvalidNumericInput: return "Invalid numeric input";
    // Codes without a text of their own, kSharingViolation and kFileNotOpen included, read as "I/O
    // error 103" and the like.
    default: return "I/O error " + std::to_string(code);
    }
}

int ioCodeFromErrno(int err)
{
    switch (err) {
    case ENOENT: return kFileNotFound;
    case ENOTDIR: return kPathNotFound;
    case EMFILE:
    case ENFILE: return kTooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EROFS: return kAccessDenied;
    case ENOSPC:
    case EFBIG:
    case EDQUOT: return kDiskFull;
    // Any unlisted errno is returned unchanged.
    default: return err;
    }
}

EInOutError::EInOutError(int code) : std::runtime_error(ioErrorText(code)), code_(code) {}

EInOutError::EInOutError(int code, const std::string &text) : std::runtime_error(text), code_(code) {}

} // namespace records
