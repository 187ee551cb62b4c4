// Two measures of Korvel's password window.
//
// From the last key of the code to the main window shown (offscreen, in this
// process): the access check with the code's hash, against the same path with
// the check taken out (the floor: the password window closed, the set-up and
// the first paint of the main window), with the hash check's own cost beside
// them, and that of a hash of the older, costlier parameters.
//
// The processor time that Korvel takes while its password window waits 5 s,
// against a bare Qt window with one focused edit box in the ordinary event loop
// (the floor: the same blinking cursor) and the loop that yields and polls
// instead of waiting for the next event (what the wait would cost).
//   benchmark_access            runs both measures and prints them
//   benchmark_access --bare     the bare window (started by the bench itself)
//   benchmark_access --polling  a password-like window polled in a yielding loop
#include "korvel/accesscode.h"
#include "korvel/form1.h"
#include "korvel/splashform.h"
#include "testing/besttime.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QKeyEvent>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <functional>
#include <vector>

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

using labtest::Clock;

double msSince(Clock::time_point t0)
{
    return labtest::millisecondsSince(t0);
}

// The best run: the one least disturbed by the rest of the machine.
double best(const std::vector<double> &v)
{
    return v.empty() ? 0 : *std::min_element(v.begin(), v.end());
}

// Sees the main window's first paint.
struct PaintSeen : QObject {
    bool painted = false;
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() == QEvent::Paint)
            painted = true;
        return false;
    }
};

void showAndWaitForPaint(QWidget &w)
{
    PaintSeen seen;
    w.installEventFilter(&seen);
    w.show();
    while (!seen.painted)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    w.removeEventFilter(&seen);
}

// One key typed into a box, as the keyboard would deliver it.
void typeKey(QWidget *box, QChar c)
{
    QKeyEvent press(QEvent::KeyPress, Qt::Key(c.unicode()), Qt::NoModifier, QString(c));
    QKeyEvent release(QEvent::KeyRelease, Qt::Key(c.unicode()), Qt::NoModifier, QString(c));
    QCoreApplication::sendEvent(box, &press);
    QCoreApplication::sendEvent(box, &release);
}

void typeKeys(QWidget *box, const QString &text)
{
    for (const QChar c : text)
        typeKey(box, c);
}

korvel::TSplashForm *shownSplash()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *s = qobject_cast<korvel::TSplashForm *>(w); s && s->isVisible())
            return s;
    return nullptr;
}

// Types the first three digits of the default code into the shown password
// window, then the last one, noting when that key was sent.
void typeTheCodeOnceShown(Clock::time_point &lastKey, QObject *context)
{
    std::function<void()> *step = new std::function<void()>;
    *step = [step, &lastKey, context] {
        korvel::TSplashForm *s = shownSplash();
        // The box takes the focus and selects the placeholder: the keys replace it.
        if (!s || QApplication::focusWidget() != s->edit()) {
            QTimer::singleShot(1, context, *step);
            return;
        }
        typeKeys(s->edit(), QStringLiteral("284"));
        lastKey = Clock::now();
        typeKey(s->edit(), QLatin1Char('7'));
        delete step;
    };
    QTimer::singleShot(0, context, *step);
}

// The last key to the main window's first paint, through the access check.
double withTheCheck()
{
    korvel::TForm1 form;
    Clock::time_point lastKey;
    typeTheCodeOnceShown(lastKey, &form);
    if (!form.FormCreate())
        return -1;
    showAndWaitForPaint(form);
    return msSince(lastKey);
}

// The same path with the check taken out: the key, the password window gone,
// the set-up and the first paint.
double withoutTheCheck()
{
    korvel::TForm1 form;
    auto splash = std::make_unique<korvel::TSplashForm>();
    splash->show();
    splash->activateWindow();
    while (QApplication::focusWidget() != splash->edit())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    typeKeys(splash->edit(), QStringLiteral("284"));
    const Clock::time_point lastKey = Clock::now();
    typeKey(splash->edit(), QLatin1Char('7'));
    QCoreApplication::processEvents();
    if (splash->edit()->text() != QLatin1String("2847"))
        return -1;
    splash.reset();
    form.SetUp();
    showAndWaitForPaint(form);
    return msSince(lastKey);
}

double checkCost(const char *hash)
{
    korvel::AccessCode code {QByteArray(hash)};
    const Clock::time_point t0 = Clock::now();
    const bool right = code.matches(QStringLiteral("2847"));
    const double ms = msSince(t0);
    return right ? ms : -1;
}

int measureTheWayIn(int argc, char **argv)
{
    QTemporaryDir settings;
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(settings.path()));
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    korvel::AccessCode::setSystemSettingsPath(settings.filePath(QStringLiteral("system/korvel.conf")));
    QTemporaryDir lab;
    QDir::setCurrent(lab.path());
    // The hash of the default code "2847" at the cost that older versions wrote.
    const char *olderCost =
        "$argon2id$v=19$m=65536,t=2,p=1$6LZdBGCkKZwTbtFG5HRhmw$yKioNqWPmEQ3uNzFdWEl4tD4d43mlAEWeOhzz1CRQsY";

    withTheCheck();
    withoutTheCheck();
    const int runs = 31;
    std::vector<double> check, floor, hash, older;
    for (int i = 0; i < runs; ++i) {
        check.push_back(withTheCheck());
        floor.push_back(withoutTheCheck());
        hash.push_back(checkCost(korvel::AccessCode::kDefaultHash));
    }
    for (int i = 0; i < 3; ++i)
        older.push_back(checkCost(olderCost));
    if (std::min_element(check.begin(), check.end())[0] < 0 || std::min_element(floor.begin(), floor.end())[0] < 0) {
        std::printf("the code was not taken\n");
        return 1;
    }
    const double c = best(check), f = best(floor);
    std::printf("last key of the code to the main window painted (offscreen, best of %d)\n", runs);
    std::printf("  without the check (floor)    %8.2f ms\n", f);
    std::printf("  with the access check        %8.2f ms\n", c);
    std::printf("  ratio                        %8.2f   goal <= 1.5   %s\n", c / f, c / f <= 1.5 ? "met" : "NOT MET");
    std::printf("  one hash check (m=%zu KiB, t=%llu)  %8.2f ms\n", korvel::AccessCode::kMemLimit / 1024,
                korvel::AccessCode::kOpsLimit, best(hash));
    std::printf("  one hash check, older cost (m=65536 KiB, t=2)  %8.2f ms\n", best(older));
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc == 2 && std::strcmp(argv[1], "--bare") == 0)
        return bareWindow(argc, argv);
    if (argc == 2 && std::strcmp(argv[1], "--polling") == 0)
        return pollingWindow(argc, argv);

    if (argc == 2 && std::strcmp(argv[1], "--way-in") == 0)
        return measureTheWayIn(argc, argv);

    // The way in runs in a process of its own, offscreen, before the waits.
    {
        QProcess in;
        in.setProcessChannelMode(QProcess::ForwardedChannels);
        in.start(QString::fromLocal8Bit(argv[0]), {QStringLiteral("--way-in")});
        in.waitForFinished(-1);
    }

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
