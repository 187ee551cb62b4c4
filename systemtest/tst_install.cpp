// The installed programs: `cmake --install` of this build into a temporary
// prefix gives bin/zentrav, bin/korvel and lib/lab/toolkit_webengine.so, and
// both programs start from there (offscreen). The browser module is found
// relative to the executable: a copy of this test's own executable placed in
// <prefix>/bin/ plays Zentrav's registration on the real window (the same
// zentrav_core) and reaches the theory page in the engine loaded from
// <prefix>/lib/lab/; placed in a tree without lib/lab/, its registration stops
// with an error box naming the missing module before the journal exists.
#include "dialogrecorder.h"
#include "labtest.h"

#include "records/datafiles.h"
#include "records/records.h"
#include "toolkit/errors.h"
#include "toolkit/colorbutton.h"
#include "toolkit/notebook.h"
#include "toolkit/webbrowser.h"
#include "zentrav/form1.h"

#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <cstdio>
#include <cstring>

namespace {

// The child's mode: the lab folder it registers in.
const char kProbeVariable[] = "LAB_INSTALL_PROBE";

QByteArray questionFile()
{
    records::TQuestionRec q;
    std::memset(&q, 0, sizeof q);
    q.Number = 1;
    q.RightAnswer = 1;
    q.Question.setText("Что измеряют на стенде?");
    for (int n = 1; n <= 4; ++n)
        q.answer(n).setText("Ответ " + std::to_string(n));
    return labtest::bytesOf(q);
}

// The child: Zentrav's window in the lab folder, registration typed and
// pressed; prints what the user was told and what the engine did.
int probe(int argc, char *argv[])
{
    toolkit::prepareBrowserEngine();
    QApplication app(argc, argv);
    QDir::setCurrent(qEnvironmentVariable(kProbeVariable));
    labtest::DialogRecorder dialogs;
    zentrav::TForm1 form;
    form.show();
    form.findChild<toolkit::TNotebook *>(QStringLiteral("Nb1"))->setActivePage(QStringLiteral("1"));
    form.findChild<QLineEdit *>(QStringLiteral("EFIO"))->setText(QStringLiteral("Новиков Н.Н."));
    form.findChild<QLineEdit *>(QStringLiteral("EShifr"))->setText(QStringLiteral("123456"));
    dialogs.requests.clear();
    form.findChild<toolkit::TdxfColorButton *>(QStringLiteral("dxfColorButton4"))->click();
    auto *browser = form.findChild<toolkit::TWebBrowser *>(QStringLiteral("WebBrowser1"));
    if (dialogs.requests.isEmpty())
        (void)QTest::qWaitFor([&] { return browser->loadsFinished() > 0; }, 120000);
    for (const QString &text : dialogs.texts())
        std::printf("dialog: %s\n", qPrintable(text));
    std::printf("page: %s\n", qPrintable(form.findChild<toolkit::TNotebook *>(QStringLiteral("Nb1"))->activePage()));
    std::printf("journal: %lld\n", QFile::exists(QString::fromLatin1(records::kStudentsFile))
                                       ? QFileInfo(QString::fromLatin1(records::kStudentsFile)).size()
                                       : -1LL);
    try {
        std::printf("module: %s\n", qPrintable(toolkit::findBrowserEngineModule()));
    } catch (const toolkit::EControlError &) {
        std::printf("module: none\n");
    }
    std::printf("loaded: %s\n", browser->loadsFinished() > 0 && browser->lastLoadOk() ? "yes" : "no");
    return 0;
}

struct Run {
    int exitCode = -1;
    QString output;
};

Run run(const QString &program, const QStringList &args, const QProcessEnvironment &env,
        const QByteArray &input = QByteArray())
{
    QProcess p;
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    if (!input.isEmpty())
        p.write(input);
    p.closeWriteChannel();
    Run r;
    if (p.waitForFinished(300000) && p.exitStatus() == QProcess::NormalExit)
        r.exitCode = p.exitCode();
    r.output = QString::fromUtf8(p.readAll());
    return r;
}

} // namespace

class TestInstall : public QObject {
    Q_OBJECT

    QTemporaryDir prefix_;
    QProcessEnvironment env_;

    QString installed(const QString &path) const { return prefix_.filePath(path); }

    // A lab folder with the instructions, a one-colour theory page and both question files.
    static void fillLab(const QString &lab)
    {
        QVERIFY(QFile::copy(qEnvironmentVariable("LAB_SOURCE_DIR") + QStringLiteral("/sample/1.rtf"),
                            lab + QStringLiteral("/1.rtf")));
        QVERIFY(labtest::writeBytes(lab + QStringLiteral("/1.htm"),
                                    "<html><body style='background:#ff00ff'>Теория</body></html>"));
        QVERIFY(labtest::writeBytes(lab + QStringLiteral("/Qest.txt"), questionFile()));
        QVERIFY(labtest::writeBytes(lab + QStringLiteral("/Qest1.txt"), questionFile()));
    }

    // This executable copied to <root>/bin/, registering in a fresh lab folder.
    Run registerFrom(const QString &root)
    {
        const QString copy = root + QStringLiteral("/bin/install_probe");
        QDir().mkpath(root + QStringLiteral("/bin"));
        QFile::remove(copy);
        if (!QFile::copy(QCoreApplication::applicationFilePath(), copy))
            return Run{};
        QTemporaryDir lab;
        fillLab(lab.path());
        QProcessEnvironment env = env_;
        env.insert(QString::fromLatin1(kProbeVariable), lab.path());
        return run(copy, {}, env);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(prefix_.isValid());
        env_ = QProcessEnvironment::systemEnvironment();
        env_.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env_.remove(QStringLiteral("LAB_STARTUP_MARK"));
        const Run install = run(QStringLiteral(CMAKE_COMMAND),
                                {QStringLiteral("--install"), qEnvironmentVariable("LAB_BINARY_DIR"),
                                 QStringLiteral("--prefix"), prefix_.path()},
                                env_);
        QVERIFY2(install.exitCode == 0, qPrintable(install.output));
    }

    void layout()
    {
        for (const char *path : {"bin/zentrav", "bin/korvel"}) {
            QFileInfo exe(installed(QString::fromLatin1(path)));
            QVERIFY2(exe.isFile() && exe.isExecutable(), path);
        }
        QVERIFY(QFileInfo(installed(QStringLiteral("lib/lab/toolkit_webengine.so"))).isFile());
    }

    void zentravStarts()
    {
        QTemporaryDir lab;
        fillLab(lab.path());
        QProcessEnvironment env = env_;
        env.insert(QStringLiteral("LAB_STARTUP_MARK"), QStringLiteral("1"));
        QProcess p;
        p.setProcessEnvironment(env);
        p.setWorkingDirectory(lab.path());
        p.start(installed(QStringLiteral("bin/zentrav")), {});
        QVERIFY(p.waitForFinished(120000));
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QCOMPARE(p.exitCode(), 0);
        QVERIFY(p.readAllStandardError().contains("shown\n"));
    }

    void korvelStarts()
    {
        // The terminal command of the program: the default code, then a new
        // one twice, set in a home of the test's own.
        QTemporaryDir config;
        QProcessEnvironment env = env_;
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), config.path());
        const Run r = run(installed(QStringLiteral("bin/korvel")), {QStringLiteral("--set-access-code")}, env,
                          "2847\n1234\n1234\n");
        QCOMPARE(r.exitCode, 0);
        QVERIFY2(r.output.contains(QStringLiteral("korvel: the access code is changed")), qPrintable(r.output));
        QVERIFY(QFile::exists(config.filePath(QStringLiteral("lab/korvel.conf"))));
    }

    void theoryPageFromTheInstalledModule()
    {
        const Run r = registerFrom(prefix_.path());
        QCOMPARE(r.exitCode, 0);
        QVERIFY2(!r.output.contains(QStringLiteral("dialog:")), qPrintable(r.output));
        QVERIFY2(r.output.contains(QStringLiteral("page: 1_2\n")), qPrintable(r.output));
        QVERIFY2(r.output.contains(QStringLiteral("journal: %1\n").arg(records::kStudentRecSize)), qPrintable(r.output));
        QVERIFY2(r.output.contains(QStringLiteral("module: %1\n").arg(installed(QStringLiteral("lib/lab/toolkit_webengine.so")))),
                 qPrintable(r.output));
        QVERIFY2(r.output.contains(QStringLiteral("loaded: yes\n")), qPrintable(r.output));
    }

    void missingModuleIsNamedBeforeTheJournal()
    {
        QTemporaryDir bare;
        const Run r = registerFrom(bare.path());
        QCOMPARE(r.exitCode, 0);
        const QString module = bare.path() + QStringLiteral("/lib/lab/toolkit_webengine.so");
        QVERIFY2(r.output.contains(QStringLiteral("dialog: The browser engine module toolkit_webengine.so is missing: ")
                                   + module),
                 qPrintable(r.output));
        QVERIFY2(r.output.contains(QStringLiteral("page: 1\n")), qPrintable(r.output));
        QVERIFY2(r.output.contains(QStringLiteral("journal: -1\n")), qPrintable(r.output));
        QVERIFY2(r.output.contains(QStringLiteral("module: none\n")), qPrintable(r.output));
        QVERIFY2(r.output.contains(QStringLiteral("loaded: no\n")), qPrintable(r.output));
    }
};

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsSet(kProbeVariable))
        return probe(argc, argv);
    QCoreApplication app(argc, argv);
    TestInstall test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_install.moc"
