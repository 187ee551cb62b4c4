// The print tests' private CUPS server (cups-server.sh beside this file): its
// own configuration, spool and local socket in a folder of the test, one PDF
// printer "labprinter" set as the default that writes each job into
// <folder>/out/print.pdf. Nothing of the machine's own printing is touched; a
// program reaches this server through CUPS_SERVER. Two runs of a test at once
// have two servers that share no folder and no port. The Korvel print test
// and the system test share it.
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

    QString server() const { return server_; } // the socket's path, for CUPS_SERVER
    QString queue() const { return QStringLiteral("labprinter"); }
    QString folder() const { return folder_; }
    QString outputFile() const { return folder_ + QStringLiteral("/out/print.pdf"); }
    // Waits until the printer's file holds one whole job, and gives the PDF
    // in it; empty when none came. The file device writes the job as the
    // filters make it: the PDF in a printer-language wrapper, whole once the
    // wrapper's last "universal exit" follows the PDF's end mark.
    QByteArray waitForPdf() const;

private:
    QString folder_;
    QString server_;
    bool missing_ = false;
};

} // namespace labtest
