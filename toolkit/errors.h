// The errors that the toolkit raises, besides records::EInOutError.
//
// Handlers never catch them: the user-event boundary (guarded.h) shows each in
// the default error box, with the text that the exception carries.
#pragma once

#include <QString>

#include <exception>
#include <string>

namespace toolkit {

class Exception : public std::exception {
public:
    explicit Exception(const QString &message) : message_(message), utf8_(message.toStdString()) {}
    const QString &message() const noexcept { return message_; }
    const char *what() const noexcept override { return utf8_.c_str(); }

private:
    QString message_;
    std::string utf8_;
};

// A text that does not read as a number: "'%s' is not a valid integer value", ...
class EConvertError : public Exception {
public:
    using Exception::Exception;
};

// A document that cannot be opened: "Cannot open file %s".
class EFOpenError : public Exception {
public:
    using Exception::Exception;
    static EFOpenError cannotOpen(const QString &path)
    {
        return EFOpenError(QStringLiteral("Cannot open file %1").arg(path));
    }
};

// The printer cannot be reached: "There is no default printer currently selected".
class EPrinterError : public Exception {
public:
    using Exception::Exception;
};

// Anything else the toolkit raises on behalf of a control (a refused navigation).
class EControlError : public Exception {
public:
    using Exception::Exception;
};

} // namespace toolkit
