// What Korvel's window tests share: the window after its set-up (the access
// check is tested on its own), record files written and read with records/,
// typing any text, and settings and printers kept away from the user's own.
#pragma once

#include "dialogrecorder.h"
#include "diskfaults.h"
#include "korvelcontrols.h"
#include "labtest.h"
#include "otherprogramlock.h"

#include "korvel/form1.h"
#include "records/datafiles.h"
#include "records/recordfile.h"
#include "records/records.h"

#include <QApplication>
#include <QSettings>
#include <QtTest>

#include <chrono>
#include <csignal>
#include <cstring>
#include <memory>
#include <vector>

namespace korveltest {

using records::TQuestionRec;
using records::TStudentRec;

// Before QApplication: no test reaches the user's settings, data folder or
// printers. A CUPS server on a closed port has no printers; a test that prints
// starts its own.
inline void isolateFromTheUser(const QString &configHome)
{
    qputenv("XDG_CONFIG_HOME", configHome.toLocal8Bit());
    qputenv("XDG_DATA_HOME", (configHome + QStringLiteral("/data")).toLocal8Bit());
    if (qEnvironmentVariableIsEmpty("CUPS_SERVER"))
        qputenv("CUPS_SERVER", "127.0.0.1:9");
    qunsetenv("PRINTER");
    qunsetenv("LPDEST");
}

// A question record whose texts name it, and whose bytes behind the texts are
// not zero, so that a writer that clears them is seen.
inline TQuestionRec question(const QString &tag, int number = 1, int right = 1)
{
    TQuestionRec r;
    std::memset(&r, 0x5A, sizeof r);
    r.Number = number;
    r.RightAnswer = right;
    r.Question.setText(tag.toStdString());
    for (int a = 1; a <= 4; ++a)
        r.answer(a).setText((tag + QStringLiteral(" ответ %1").arg(a)).toStdString());
    return r;
}

inline TStudentRec student(const QString &code, const QString &name)
{
    TStudentRec r;
    std::memset(&r, 0x20, sizeof r);
    r.Shifr.setText(code.toStdString());
    r.FIO.setText(name.toStdString());
    records::setNewStudentValues(r);
    return r;
}

template <typename Rec>
QByteArray bytesOfAll(const std::vector<Rec> &recs)
{
    QByteArray out;
    for (const Rec &r : recs)
        out += labtest::bytesOf(r);
    return out;
}

template <typename Rec>
bool writeRecords(const QString &path, const std::vector<Rec> &recs)
{
    return labtest::writeBytes(path, bytesOfAll(recs));
}

template <typename Rec>
std::vector<Rec> readRecords(const QString &path)
{
    const QByteArray bytes = labtest::readBytes(path);
    std::vector<Rec> out(std::size_t(bytes.size()) / sizeof(Rec));
    if (!out.empty())
        std::memcpy(out.data(), bytes.constData(), out.size() * sizeof(Rec));
    return out;
}

// A list of texts written in UTF-8 in the source.
inline QStringList texts(std::initializer_list<const char *> utf8)
{
    QStringList out;
    for (const char *t : utf8)
        out << QString::fromUtf8(t);
    return out;
}

// Types any text, Cyrillic too, into the widget that has the focus at each key.
inline void typeText(const QString &text)
{
    for (const QChar c : text)
        QTest::sendKeyEvent(QTest::Click, QApplication::focusWidget(), Qt::Key_unknown, QString(c), Qt::NoModifier);
}

// What the tests change of the process, saved by init() and put back by
// cleanup(): the handling of the file-size signal (Korvel ignores it) and the
// lock wait, shortened so that a lock another program keeps fails a step soon.
class ProcessGlobals {
public:
    void save()
    {
        ::sigaction(SIGXFSZ, nullptr, &sigxfsz_);
        lockWait_ = records::setLockWait(std::chrono::milliseconds(300));
    }
    void restore()
    {
        ::sigaction(SIGXFSZ, &sigxfsz_, nullptr);
        records::setLockWait(lockWait_);
    }

private:
    struct sigaction sigxfsz_ {};
    std::chrono::milliseconds lockWait_{};
};

// One way a step on the data file `name` of the lab folder fails, made for
// real: "cannot be opened" (the file read-only, for root too), "locked"
// (another program holds its lock for the whole wait) or "read error" (its
// reads refused; made before the program opens the file, see ReadFault). on()
// and off() bracket the step; expected() is the text of the box it brings.
class FileFault {
public:
    FileFault(const QString &kind, const QString &folder, const QString &name)
        : kind_(kind), path_(QDir(folder).filePath(name))
    {
        if (kind_ == QLatin1String("read error"))
            reads_ = std::make_unique<labtest::ReadFault>(folder, name);
    }
    // False, with the reason in error(), where the system refuses the fault.
    bool ok() const { return !reads_ || reads_->ok(); }
    QString error() const { return reads_ ? reads_->error() : QString(); }

    bool on()
    {
        if (kind_ == QLatin1String("cannot be opened"))
            return labtest::setReadOnly(path_, true);
        if (kind_ == QLatin1String("locked")) {
            other_ = std::make_unique<labtest::OtherProgramLock>(path_);
            return other_->held();
        }
        reads_->setOn(true);
        return true;
    }
    void off()
    {
        if (reads_)
            reads_->setOn(false);
        other_.reset();
        if (kind_ == QLatin1String("cannot be opened"))
            labtest::setReadOnly(path_, false);
    }
    QString expected() const
    {
        if (kind_ != QLatin1String("locked"))
            return QStringLiteral("File access denied.");
        const QString name = QFileInfo(path_).fileName();
        return QStringLiteral("File %1 is locked by another program.")
            .arg(QString::fromStdString(records::dataPath(name.toStdString())));
    }

private:
    QString kind_;
    QString path_;
    std::unique_ptr<labtest::ReadFault> reads_;
    std::unique_ptr<labtest::OtherProgramLock> other_;
};

// The kinds of FileFault, for the rows of a table.
inline QStringList fileFaultKinds()
{
    return {QStringLiteral("cannot be opened"), QStringLiteral("locked"), QStringLiteral("read error")};
}

// Korvel's window as the set-up leaves it, shown and active, in a fresh lab
// folder, with every box answered by the recorder.
struct Window {
    labtest::ScopedLabFolder lab;
    labtest::DialogRecorder dialogs;
    korvel::TForm1 form;
    Form1Controls controls{form};
    Form1Controls *ui = &controls;

    Window()
    {
        form.SetUp();
        form.show();
        form.activateWindow();
    }
    bool active() { return QTest::qWaitForWindowActive(&form); }
    QString file(const QString &name) const { return lab.file(name); }

    // The user's change of tab: PC1Change runs.
    void selectTab(int index) { ui->PC1->selectByUser(index); }
};

} // namespace korveltest

// QTEST_MAIN with the user's settings and printers out of reach.
#define KORVEL_TEST_MAIN(TestClass)                                                                 \
    int main(int argc, char *argv[])                                                                \
    {                                                                                               \
        QTemporaryDir configHome;                                                                   \
        korveltest::isolateFromTheUser(configHome.path());                                          \
        QApplication app(argc, argv);                                                               \
        TestClass test;                                                                             \
        QTEST_SET_MAIN_SOURCE_PATH                                                                  \
        return QTest::qExec(&test, argc, argv);                                                     \
    }
