// The print tests' private CUPS server (cups-server.sh beside this file): its
// own configuration, spool and loopback port in a folder of the test, one PDF
// printer "labprinter" set as the default that writes each job into
// <folder>/out/print.pdf. Nothing of the machine's own printing is touched; a
// program reaches this server through CUPS_SERVER. The Korvel print test and
// the system test share it.
#pragma once

#include <QString>

namespace labtest {

class PrivateCups {
public:
    PrivateCups() = default;
    ~PrivateCups(); // stops the server
    PrivateCups(const PrivateCups &) = delete;
    PrivateCups &operator=(const PrivateCups &) = delete;

    // Starts the server in `folder`, which the server's own user must be able
    // to reach (a folder of its own under /tmp). It needs no QCoreApplication,
    // so a test can start it before the printing support first looks for CUPS.
    bool start(const QString &folder, QString *error);
    // After a failed start: CUPS or its PDF printer is not installed here.
    bool missing() const { return missing_; }

    QString server() const { return server_; } // "127.0.0.1:port", for CUPS_SERVER
    QString queue() const { return QStringLiteral("labprinter"); }
    QString folder() const { return folder_; }
    QString outputFile() const { return folder_ + QStringLiteral("/out/print.pdf"); }

private:
    QString folder_;
    QString server_;
    bool missing_ = false;
};

} // namespace labtest
