// The processor time that Korvel takes while its password window waits 5 s,
// against a bare Qt window with one focused edit box in the ordinary event loop
// (the floor: the same blinking cursor) and the loop that yields and polls
// instead of waiting for the next event (what the wait would cost).
//   benchmark_access            runs the three and prints their shares of one core
//   benchmark_access --bare     the bare window (started by the bench itself)
//   benchmark_access --polling  a password-like window polled in a yielding loop
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QWidget>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <sched.h>
#include <thread>
#include <unistd.h>

namespace {

// The processor time of all threads of a process, in seconds (the scheduler's
// nanosecond count of each thread).
double cpuSeconds(qint64 pid)
{
    double total = 0;
    const QString tasks = QStringLiteral("/proc/%1/task").arg(pid);
    for (const QString &tid : QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile stat(tasks + QLatin1Char('/') + tid + QStringLiteral("/schedstat"));
        if (stat.open(QIODevice::ReadOnly))
            total += stat.readAll().split(' ').value(0).toDouble() / 1e9;
    }
    return total;
}

// Starts a program, lets it settle for a second, and returns the share of one
// core that it takes over the next `seconds`.
double shareWhileWaiting(const QString &program, const QStringList &args, const QString &folder, double seconds)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), folder);
    p.setProcessEnvironment(env);
    p.setWorkingDirectory(folder);
    p.start(program, args);
    if (!p.waitForStarted())
        return -1;
    std::this_thread::sleep_for(std::chrono::seconds(1));
    const double before = cpuSeconds(p.processId());
    const auto t0 = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    const double after = cpuSeconds(p.processId());
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    p.kill();
    p.waitForFinished();
    return (after - before) / wall;
}

int bareWindow(int argc, char **argv)
{
    QApplication app(argc, argv);
    QWidget w;
    w.resize(487, 134);
    auto *edit = new QLineEdit(&w);
    edit->setGeometry(200, 58, 273, 32);
    w.show();
    edit->setFocus();
    return app.exec();
}

// The wait as a loop that gives up its time slice and handles what is pending.
int pollingWindow(int argc, char **argv)
{
    QApplication app(argc, argv);
    QWidget w;
    auto *edit = new QLineEdit(&w);
    edit->setText(QStringLiteral("617124030289"));
    w.show();
    edit->setFocus();
    while (edit->text() != QLatin1String("2847")) {
        sched_yield();
        QCoreApplication::processEvents();
        if (!w.isVisible())
            break;
    }
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc == 2 && std::strcmp(argv[1], "--bare") == 0)
        return bareWindow(argc, argv);
    if (argc == 2 && std::strcmp(argv[1], "--polling") == 0)
        return pollingWindow(argc, argv);

    QCoreApplication app(argc, argv);
    QTemporaryDir folder;
    const double seconds = 5.0;
    const QString self = QCoreApplication::applicationFilePath();
    const double floor = shareWhileWaiting(self, {QStringLiteral("--bare")}, folder.path(), seconds);
    const double korvel = shareWhileWaiting(QStringLiteral(KORVEL_EXE), {}, folder.path(), seconds);
    const double polling = shareWhileWaiting(self, {QStringLiteral("--polling")}, folder.path(), seconds);
    const bool untouched = QDir(folder.path()).entryList(QDir::Files).isEmpty();

    std::printf("password window waiting %.0f s (share of one core)\n", seconds);
    std::printf("  bare Qt window (floor)       %7.3f %%\n", floor * 100);
    std::printf("  korvel, waiting for events   %7.3f %%   goal < 1 %%   %s\n", korvel * 100,
                korvel < 0.01 ? "met" : "NOT MET");
    std::printf("  yield-and-poll loop          %7.3f %%\n", polling * 100);
    if (floor > 0)
        std::printf("  ratio korvel / floor         %7.2f\n", korvel / floor);
    else
        std::printf("  ratio korvel / floor         (floor below the clock's resolution)\n");
    std::printf("  files made in the lab folder: %s\n", untouched ? "none" : "SOME");
    return 0;
}
