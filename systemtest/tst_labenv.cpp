// The regional settings that ./lab starts the programs with: under a plain
// (decimal point) environment of the user's, a program started through
// `./lab env` reads a comma as the system's decimal separator, the bench's
// number format writes 4.5 as "4,5", and the C library agrees (the locale is
// installed, not only named).
#include "toolkit/convert.h"

#include <QCoreApplication>
#include <QLocale>
#include <QProcess>
#include <QtTest>

#include <cstdio>
#include <cstring>

namespace {

// The child: what a program reads from the regional settings it was started with.
int printNumberFormats()
{
    std::printf("system: %s\n", qPrintable(QLocale::system().decimalPoint()));
    std::printf("toolkit: %s\n", qPrintable(QString(toolkit::decimalSeparator())));
    std::printf("reading: %s\n", qPrintable(toolkit::FormatFloat(QStringLiteral("#.##"), 4.5L)));
    return 0;
}

} // namespace

class TestLabEnv : public QObject {
    Q_OBJECT

    // `./lab env <program> <args>` from a user whose own settings have a decimal point.
    static QString underLab(const QString &program, const QStringList &args)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char *name : {"LC_ALL", "LC_NUMERIC", "LANGUAGE"})
            env.remove(QString::fromLatin1(name));
        env.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
        QProcess p;
        p.setProcessEnvironment(env);
        p.start(qEnvironmentVariable("LAB_SOURCE_DIR") + QStringLiteral("/lab"), QStringList{QStringLiteral("env"), program} + args);
        if (!p.waitForFinished(300000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
            return QStringLiteral("failed: ") + QString::fromLocal8Bit(p.readAllStandardError());
        return QString::fromUtf8(p.readAllStandardOutput());
    }

private slots:
    void programsReadAComma()
    {
        const QString out = underLab(QCoreApplication::applicationFilePath(), {QStringLiteral("--number-formats")});
        QCOMPARE(out, QStringLiteral("system: ,\ntoolkit: ,\nreading: 4,5\n"));
    }

    void theLocaleIsInstalled()
    {
        QCOMPARE(underLab(QStringLiteral("locale"), {QStringLiteral("-k"), QStringLiteral("decimal_point")}),
                 QStringLiteral("decimal_point=\",\"\n"));
    }
};

int main(int argc, char *argv[])
{
    if (argc == 2 && std::strcmp(argv[1], "--number-formats") == 0)
        return printNumberFormats();
    QCoreApplication app(argc, argv);
    TestLabEnv test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_labenv.moc"
