#include "restorecopy.h"

#include "records/saferewrite.h"

#include <QFile>
#include <QStandardPaths>

namespace korvel {

QString spareCopyFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
}

void settleInterruptedRewrite(records::RecordFile &file)
{
    records::setSpareCopyFolder(QFile::encodeName(spareCopyFolder()).toStdString());
    // The exclusive lock completes what a marked copy still applies to; a copy
    // without a mark that is left is never applied (the README says how to
    // put one back by hand).
    records::findLeftoverCopy(file);
}

} // namespace korvel
