// The print tests' private CUPS server (korvel/tests/cups-server.sh): its own
// configuration, spool and loopback port in a folder of the test, one PDF
// printer "labprinter" set as the default that writes each job into
// <folder>/out/print.pdf. Nothing of the machine's own printing is touched; a
// program reaches this server through CUPS_SERVER.
#pragma once

#include <QString>

namespace systemtest {

class PrivateCups {
public:
    PrivateCups() = default;
    ~PrivateCups();
    PrivateCups(const PrivateCups &) = delete;
    PrivateCups &operator=(const PrivateCups &) = delete;

    // Starts the server in `folder`, which the server's own user must be able
    // to reach (a folder of its own under /tmp); `script` is cups-server.sh.
    bool start(const QString &script, const QString &folder, QString *error);

    QString server() const { return server_; } // "127.0.0.1:port", for CUPS_SERVER
    QString queue() const { return QStringLiteral("labprinter"); }
    QString outputFile() const { return folder_ + QStringLiteral("/out/print.pdf"); }

private:
    QString script_;
    QString folder_;
    QString server_;
};

} // namespace systemtest
