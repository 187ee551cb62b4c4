// The I/O error of the record files.
//
// Every record-file operation that touches the system reports a failure by
// throwing EInOutError with a numeric code and the text that the code maps to
// ("File not found", "Disk full", "I/O error 103", ...). Neither program catches
// it: the user-event boundary of the toolkit shows it in the default error box.
#pragma once

#include <stdexcept>
#include <string>

namespace records {

// The codes that the programs meet; any other system code keeps its own number.
enum IoCode : int {
    kFileNotFound = 2,
    kPathNotFound = 3,
    kTooManyOpenFiles = 4,
    kAccessDenied = 5,
    kSharingViolation = 32,
    kReadBeyondEnd = 100,
    kDiskFull = 101,
    kFileNotOpen = 103,
    kInvalidNumericInput = 106,
};

// The text of a code: "File not found", ..., "I/O error %d" for the rest.
std::string ioErrorText(int code);

// The code of a system errno: ENOENT 2, ENOTDIR 3, EMFILE/ENFILE 4,
// EACCES/EPERM/EROFS 5, ENOSPC/EFBIG/EDQUOT 101, any other errno as itself.
int ioCodeFromErrno(int err);

class EInOutError : public std::runtime_error {
public:
    explicit EInOutError(int code);
    // An error of that code whose text says more than the code's own.
    EInOutError(int code, const std::string &text);
    int code() const noexcept { return code_; }

private:
    int code_;
};

} // namespace records
