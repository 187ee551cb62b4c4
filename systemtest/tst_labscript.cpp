// `./lab env true` on machines it has to set up: a PATH of the test's own in
// which the tools that install things only write down what they were asked.
// dpkg-query knows every package but those a case names (for those it says
// so and exits 1, as the real one does), `sudo` and `apt-get` record their
// arguments (and fail when a case asks them to), `locale -a` lists the lab's
// locale once a `locale-gen` was asked for, and `true` writes down that it
// ran and with which number formats. Nothing real is installed or changed:
// the PATH holds nothing but these and the few plain tools the script uses.
//
// A missing package is asked for and the command goes on; every failure ends
// the script with a status other than 0 and one line that says why.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// The plain tools the script and the shims run, found on the real PATH.
const char *const kTools[] = {"bash", "dirname", "nproc", "awk", "tr", "grep", "env", "cat"};

bool writeScript(const QString &path, const QByteArray &text)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write("#!/bin/sh\n" + text) < 0)
        return false;
    f.close();
    return f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

// What a run asked and said.
struct Outcome {
    int exitCode = -1;
    QByteArray err;
    QStringList asked; // "sudo ...", "apt-get ...", "true LC_NUMERIC=..."
    QString failure;   // why the run could not be made
};

} // namespace

class TestLabScript : public QObject {
    Q_OBJECT

    // A machine of one case: who runs the script, which packages dpkg does not
    // know, whether the lab's locale is there, what fails.
    struct Machine {
        bool root = false;
        QStringList missing;
        bool localeThere = true;
        bool sudo = true;
        bool aptGet = true;
        QByteArray failing; // "update" or "install": that apt-get step exits 100
        QString lcAll;      // the user's LC_ALL, when set
    };

    static Outcome run(const Machine &m)
    {
        Outcome out;
        QTemporaryDir dir;
        const QString bin = dir.filePath(QStringLiteral("bin"));
        const QString log = dir.filePath(QStringLiteral("asked"));
        out.failure = QStringLiteral("cannot make the shims in ") + bin;
        if (!QDir().mkpath(bin))
            return out;
        for (const char *tool : kTools) {
            const QString real = QStandardPaths::findExecutable(QString::fromLatin1(tool));
            if (real.isEmpty() || !QFile::link(real, bin + QLatin1Char('/') + QString::fromLatin1(tool)))
                return out;
        }
        const QByteArray logArg = QFile::encodeName(log);
        QByteArray known = "present=1\nfor p in \"$@\"; do case \"$p\" in -*) continue ;; esac\n";
        for (const QString &p : m.missing)
            known += "  [ \"$p\" = " + p.toLatin1() + " ] && { echo \"dpkg-query: no packages found matching $p\" >&2; "
                     "present=0; continue; }\n";
        known += "  echo \"ii  $p\"\ndone\n[ $present = 1 ]\n";
        // apt-get runs directly as root, through sudo otherwise; either way it only writes down its arguments.
        const QByteArray apt = "echo \"apt-get $*\" >> '" + logArg + "'\n"
                               + (m.failing.isEmpty() ? QByteArray()
                                                      : "case \"$1\" in " + m.failing
                                                            + ") echo 'E: Unable to fetch some archives' >&2; exit 100 ;; esac\n");
        const bool ok =
            writeScript(bin + QStringLiteral("/dpkg-query"), known)
            && writeScript(bin + QStringLiteral("/id"), m.root ? "echo 0\n" : "echo 1000\n")
            && (!m.aptGet || writeScript(bin + QStringLiteral("/apt-get"), apt))
            && (!m.sudo
                || writeScript(bin + QStringLiteral("/sudo"),
                               "echo \"sudo $*\" >> '" + logArg + "'\n"
                               "case \"$*\" in *apt-get*) while [ \"$1\" != apt-get ]; do shift; done; shift; "
                               "exec apt-get \"$@\" ;; esac\n"
                               "[ \"$1\" = tee ] && cat > /dev/null\nexit 0\n"))
            && writeScript(bin + QStringLiteral("/locale-gen"), "echo locale-gen >> '" + logArg + "'\n")
            && writeScript(bin + QStringLiteral("/locale"),
                           "echo C; echo C.utf8; echo POSIX\n"
                           + QByteArray(m.localeThere ? "echo ru_RU.utf8\n"
                                                      : "grep -q locale-gen '" + logArg + "' 2>/dev/null && echo ru_RU.utf8\n")
                           + "exit 0\n")
            && writeScript(bin + QStringLiteral("/true"), "echo \"true LC_NUMERIC=$LC_NUMERIC LC_ALL=${LC_ALL-unset} "
                                                          "LANG=$LANG\" >> '" + logArg + "'\n");
        if (!ok)
            return out;

        QProcessEnvironment env;
        env.insert(QStringLiteral("PATH"), bin);
        env.insert(QStringLiteral("HOME"), dir.path());
        env.insert(QStringLiteral("LANG"), m.lcAll.isEmpty() ? QStringLiteral("C.UTF-8") : QStringLiteral("C"));
        if (!m.lcAll.isEmpty())
            env.insert(QStringLiteral("LC_ALL"), m.lcAll);
        // This shell's C library does not see the lab's locale yet, as after a
        // locale-gen that ran while it was already running.
        env.insert(QStringLiteral("LOCPATH"), dir.path());
        QProcess p;
        p.setProcessEnvironment(env);
        const QString lab = qEnvironmentVariable("LAB_SOURCE_DIR") + QStringLiteral("/lab");
        p.start(lab, {QStringLiteral("env"), QStringLiteral("true")});
        p.closeWriteChannel();
        out.failure = lab + QStringLiteral(" did not run to its end");
        if (!p.waitForFinished(300000) || p.exitStatus() != QProcess::NormalExit)
            return out;
        out.failure.clear();
        out.exitCode = p.exitCode();
        out.err = p.readAllStandardError();
        QFile f(log);
        if (f.open(QIODevice::ReadOnly))
            out.asked = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        return out;
    }

    static QString installLine(const QString &packages)
    {
        return QStringLiteral("apt-get install -y -qq --no-install-recommends ") + packages;
    }

private slots:
    // What was asked, in order, on each machine where the command goes on.
    void goesOn_data()
    {
        QTest::addColumn<bool>("root");
        QTest::addColumn<QStringList>("missing");
        QTest::addColumn<bool>("localeThere");
        QTest::addColumn<QString>("lcAll");
        QTest::addColumn<QStringList>("asked");

        // The command runs with the lab's number formats and the user's other settings.
        const QString trueRan = QStringLiteral("true LC_NUMERIC=ru_RU.UTF-8 LC_ALL=unset LANG=C.UTF-8");
        QTest::newRow("every package there") << false << QStringList() << true << QString() << QStringList{trueRan};
        // LC_ALL would override LC_NUMERIC: its value moves to LANG.
        QTest::newRow("the user's LC_ALL") << false << QStringList() << true << QStringLiteral("C.UTF-8")
                                           << QStringList{trueRan};
        QTest::newRow("a package unknown to dpkg, as a user")
            << false << QStringList{QStringLiteral("xdotool")} << true << QString()
            << QStringList{QStringLiteral("sudo apt-get update -qq"), QStringLiteral("apt-get update -qq"),
                           QStringLiteral("sudo env DEBIAN_FRONTEND=noninteractive ") + installLine(QStringLiteral("xdotool")),
                           installLine(QStringLiteral("xdotool")), trueRan};
        QTest::newRow("two packages unknown to dpkg, as root")
            << true << QStringList{QStringLiteral("cmake"), QStringLiteral("locales")} << true << QString()
            << QStringList{QStringLiteral("apt-get update -qq"), installLine(QStringLiteral("cmake locales")), trueRan};
        QTest::newRow("the locale generated, as a user")
            << false << QStringList() << false << QString()
            << QStringList{QStringLiteral("sudo locale-gen"), trueRan};
    }
    void goesOn()
    {
        QFETCH(bool, root);
        QFETCH(QStringList, missing);
        QFETCH(bool, localeThere);
        QFETCH(QString, lcAll);
        QFETCH(QStringList, asked);
        Machine m;
        m.root = root;
        m.missing = missing;
        m.localeThere = localeThere;
        m.lcAll = lcAll;
        const Outcome out = run(m);
        QVERIFY2(out.failure.isEmpty(), qPrintable(out.failure));
        QVERIFY2(out.exitCode == 0, out.err.constData());
        // Nothing on the error channel: no failure, no warning of the shell.
        QCOMPARE(out.err, QByteArray());
        // How the locale's line comes into /etc/locale.gen (sed, tee, or not at
        // all) depends on what this machine's file lists already.
        QStringList seen = out.asked;
        seen.removeIf([](const QString &line) { return line.contains(QLatin1String("/etc/locale.gen")); });
        QCOMPARE(seen, asked);
    }

    // Each failure: a status other than 0, the command never run, and one line
    // of the script's own that names what failed.
    void failsWithOneLine_data()
    {
        QTest::addColumn<bool>("root");
        QTest::addColumn<bool>("sudo");
        QTest::addColumn<bool>("aptGet");
        QTest::addColumn<QByteArray>("failing");
        QTest::addColumn<QStringList>("says");

        QTest::newRow("apt-get install fails") << false << true << true << QByteArray("install")
                                               << QStringList{QStringLiteral("apt-get install"), QStringLiteral("xdotool"),
                                                              QStringLiteral("100")};
        QTest::newRow("apt-get update fails, as root") << true << true << true << QByteArray("update")
                                                       << QStringList{QStringLiteral("apt-get update"),
                                                                      QStringLiteral("xdotool"), QStringLiteral("100")};
        QTest::newRow("no sudo, as a user") << false << false << true << QByteArray()
                                            << QStringList{QStringLiteral("sudo"), QStringLiteral("root")};
        QTest::newRow("no apt-get") << true << true << false << QByteArray()
                                    << QStringList{QStringLiteral("apt-get"), QStringLiteral("xdotool")};
    }
    void failsWithOneLine()
    {
        QFETCH(bool, root);
        QFETCH(bool, sudo);
        QFETCH(bool, aptGet);
        QFETCH(QByteArray, failing);
        QFETCH(QStringList, says);
        Machine m;
        m.root = root;
        m.sudo = sudo;
        m.aptGet = aptGet;
        m.failing = failing;
        m.missing = QStringList{QStringLiteral("xdotool")};
        const Outcome out = run(m);
        QVERIFY2(out.failure.isEmpty(), qPrintable(out.failure));
        QVERIFY2(out.exitCode > 0, out.err.constData());
        for (const QString &line : out.asked)
            QVERIFY2(!line.startsWith(QLatin1String("true")), qPrintable(out.asked.join(QLatin1Char('|'))));
        QStringList ours;
        for (const QByteArray &line : out.err.split('\n'))
            if (line.startsWith("lab: "))
                ours << QString::fromUtf8(line);
        QVERIFY2(ours.size() == 1, out.err.constData());
        for (const QString &word : says)
            QVERIFY2(ours.front().contains(word), qPrintable(ours.front()));
    }
};

QTEST_GUILESS_MAIN(TestLabScript)
#include "tst_labscript.moc"
