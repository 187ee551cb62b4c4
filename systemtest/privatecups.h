// A CUPS server of the test's own, on a free loopback port, with one queue
// "LabPDF" that is the server's default and keeps every job whole in one file:
// Korvel's print of its window arrives there as the PDF that Qt made. Nothing
// of the machine's own printing is touched; a program reaches this server
// through CUPS_SERVER.
#pragma once

#include <QProcess>
#include <QString>

namespace systemtest {

class PrivateCups {
public:
    PrivateCups() = default;
    ~PrivateCups();
    PrivateCups(const PrivateCups &) = delete;
    PrivateCups &operator=(const PrivateCups &) = delete;

    // Writes the server's files under `folder`, starts cupsd and adds the queue.
    bool start(const QString &folder, QString *error);

    QString server() const { return server_; }   // "127.0.0.1:port", for CUPS_SERVER
    QString queue() const { return QStringLiteral("LabPDF"); }
    QString outputFile() const { return output_; } // where the next job lands

private:
    bool tool(const QString &program, const QStringList &args, QString *output = nullptr) const;

    QProcess cupsd_;
    QString server_;
    QString output_;
};

} // namespace systemtest
