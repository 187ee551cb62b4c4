#include "restorecopy.h"

#include "records/saferewrite.h"
#include "toolkit/dialogs.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

namespace korvel {

QString spareCopyFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
}

void offerLeftoverCopy(records::RecordFile &file)
{
    records::setSpareCopyFolder(QFile::encodeName(spareCopyFolder()).toStdString());
    const records::LeftoverCopy copy = records::findLeftoverCopy(file);
    if (copy.path.empty())
        return;
    const QString fileName = QDir::current().absoluteFilePath(QFile::decodeName(file.name().c_str()));
    const QString text = QStringLiteral("Перезапись файла %1 была прервана. Полная копия новых записей "
                                        "осталась в %2 (записей в копии: %3, в файле: %4). "
                                        "Восстановить файл из копии?")
                             .arg(fileName, QFile::decodeName(copy.path.c_str()))
                             .arg(copy.records)
                             .arg(file.recordCount());
    // Only Yes writes: a closed box leaves both, as No does.
    if (toolkit::confirm(text) == toolkit::DialogButton::Yes)
        records::restoreLeftoverCopy(file, copy.path);
}

} // namespace korvel
