// Start-up of Zentrav: from process start to the title page painted, against
// a bare Qt window started the same way in the same run (this executable with
// --bare: Qt Widgets only, a window of the same size, the same mark). A second
// floor, --bare-gl, is the bare window with the one thing the browser engine
// demands before the application exists: OpenGL contexts shared between
// windows (Qt::AA_ShareOpenGLContexts), which makes Qt create a GL context at
// start where the platform has OpenGL (xcb: the Mesa driver is loaded). A
// third floor, --bare-glwindow, adds what the engine's view demands of the
// window itself: the window made an OpenGL window from its first show (a
// hidden OpenGL widget, as the browser control holds on xcb), so that the view
// needs no new native window later; its window is then drawn through OpenGL.
//
// Each program is started with LAB_STARTUP_MARK=1: it writes "shown" to stderr
// after its window's first paint and ends. The times are medians of several
// runs after a warm-up, under the offscreen platform and, when Xvfb is
// installed, in a real X server. Also checks that no browser-engine process
// (QtWebEngineProcess) runs while the title page is shown.
//
// Where Zentrav's time goes (--split, offscreen, in one process, each step's
// first cost in the order of the start): the application with its platform,
// the first use of the form's font, loading "1.rtf" into a rich-text box, the
// rest of the form (made with the two before it already paid), and the show
// up to the end of the first paint, which decodes the title picture (that
// decoding is timed again on its own at the end).
#include "testing/xsession.h"
#include "toolkit/jpeg.h"
#include "toolkit/richedit.h"
#include "toolkit/tests/engineprocesses.h"
#include "toolkit/webbrowser.h"
#include "zentrav/form1.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFontMetrics>
#include <QFile>
#include <QOpenGLWidget>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <cstdio>
#include <vector>

// The artwork's resources live in zentrav_core (the form registers them too).
static void initArtResources()
{
    Q_INIT_RESOURCE(art);
}

namespace {

constexpr int kRuns = 15;

// The same mark as the program's: "shown" after the first paint, then quit.
class StartupMark : public QObject {
protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && !done_) {
            done_ = true;
            QTimer::singleShot(0, qApp, [] {
                std::fputs("shown\n", stderr);
                std::fflush(stderr);
                QCoreApplication::quit();
            });
        }
        return QObject::eventFilter(watched, event);
    }

private:
    bool done_ = false;
};

enum class Floor { Bare, SharedGl, GlWindow };

int bareWindow(int argc, char *argv[], Floor floor)
{
    if (floor != Floor::Bare)
        QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    QWidget window;
    if (floor == Floor::GlWindow && QGuiApplication::platformName() == QLatin1String("xcb")) {
        auto *gl = new QOpenGLWidget(&window);
        gl->setAttribute(Qt::WA_DontShowOnScreen);
        gl->hide();
    }
    window.setWindowTitle(QStringLiteral("bare"));
    window.resize(733, 562);
    window.move(17, 0);
    StartupMark mark;
    window.installEventFilter(&mark);
    window.show();
    return app.exec();
}

// The split of Zentrav's start, one process: milliseconds of each step, on stdout.
int split(int argc, char *argv[])
{
    QElapsedTimer clock;
    clock.start();
    std::vector<double> t;
    auto lap = [&] {
        t.push_back(double(clock.nsecsElapsed()) / 1e6);
        clock.restart();
    };
    toolkit::prepareBrowserEngine();
    QApplication app(argc, argv);
    lap();
    QFont font(QStringLiteral("Liberation Sans"));
    font.setPixelSize(11);
    QFontMetrics(font).horizontalAdvance(QStringLiteral("Параметры операционных усилителей"));
    lap();
    {
        toolkit::TRichEdit rtf;
        rtf.loadFromFile(QStringLiteral("1.rtf"));
    }
    lap();
    auto form = std::make_unique<zentrav::TForm1>();
    lap();
    StartupMark mark;
    bool painted = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &app, [&] {
        painted = true;
        poll.stop();
    });
    form->show();
    // The first paint is done when the event loop has shown the window and comes back.
    while (!form->isVisible() || !painted) {
        if (form->isVisible() && !poll.isActive() && !painted)
            poll.start(0);
        app.processEvents();
    }
    lap();
    // Of the first paint: decoding the title picture (once more, its code now warm).
    initArtResources();
    toolkit::decodeJpegFile(QStringLiteral(":/art/bg_title.jpg"));
    lap();
    // Written in C notation for the parent's toDouble: the application object
    // has put the C library's numbers in the user's locale, where printf
    // would write a decimal comma.
    QByteArray line;
    for (double ms : t)
        line += QByteArray::number(ms, 'f', 2) + ' ';
    std::puts(line.constData());
    return 0;
}

void measureSplit(const QProcessEnvironment &env, const QString &folder)
{
    const char *names[] = {"application", "font", "\"1.rtf\"", "rest of the form", "show and first paint",
                           "of which the title picture"};
    constexpr int kSteps = 6;
    std::vector<std::vector<double>> steps(kSteps);
    for (int i = 0; i < kRuns; ++i) {
        QProcess p;
        p.setProcessEnvironment(env);
        p.setWorkingDirectory(folder);
        p.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--split")});
        p.waitForFinished(-1);
        const QStringList parts = QString::fromLatin1(p.readAllStandardOutput()).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        for (int s = 0; s < kSteps && s < parts.size(); ++s)
            steps[s].push_back(parts[s].toDouble());
    }
    std::printf("offscreen  where zentrav's start goes (medians, ms):");
    for (int s = 0; s < kSteps; ++s) {
        std::sort(steps[s].begin(), steps[s].end());
        std::printf("%s %s %.1f", s ? "," : "", names[s], steps[s].empty() ? -1.0 : steps[s][steps[s].size() / 2]);
    }
    std::printf("\n");
    std::fflush(stdout);
}

// Milliseconds from the start of the process to its "shown"; -1 on failure.
double timeToShown(const QString &program, const QStringList &args, const QProcessEnvironment &env,
                   const QString &folder)
{
    QProcess p;
    p.setProcessEnvironment(env);
    p.setWorkingDirectory(folder);
    p.setReadChannel(QProcess::StandardError);
    QElapsedTimer clock;
    clock.start();
    p.start(program, args);
    QByteArray err;
    double shown = -1;
    while (p.waitForReadyRead(-1)) {
        err += p.readAllStandardError();
        if (err.contains("shown\n")) {
            shown = double(clock.nsecsElapsed()) / 1e6;
            break;
        }
    }
    if (!p.waitForFinished(-1) || p.exitCode() != 0)
        return -1;
    return shown;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? -1 : v[v.size() / 2];
}

void measure(const char *platform, const QProcessEnvironment &base, const QString &folder)
{
    QProcessEnvironment env = base;
    env.insert(QStringLiteral("LAB_STARTUP_MARK"), QStringLiteral("1"));
    const QString self = QCoreApplication::applicationFilePath();
    const QString zentrav = QStringLiteral(ZENTRAV_EXE);
    // Warm-up: the libraries and pictures into the page cache.
    timeToShown(self, {QStringLiteral("--bare")}, env, folder);
    timeToShown(zentrav, {}, env, folder);
    std::vector<double> bare, bareGl, glWindow, program;
    for (int i = 0; i < kRuns; ++i) {
        bare.push_back(timeToShown(self, {QStringLiteral("--bare")}, env, folder));
        bareGl.push_back(timeToShown(self, {QStringLiteral("--bare-gl")}, env, folder));
        glWindow.push_back(timeToShown(self, {QStringLiteral("--bare-glwindow")}, env, folder));
        program.push_back(timeToShown(zentrav, {}, env, folder));
    }
    for (const auto *v : {&bare, &bareGl, &glWindow, &program}) {
        if (std::count(v->begin(), v->end(), -1.0)) {
            std::printf("%-10s a run failed\n", platform);
            return;
        }
    }
    const double b = median(bare), g = median(bareGl), w = median(glWindow), z = median(program);
    std::printf("%-10s bare window %6.1f ms   bare window, shared GL %6.1f ms   bare OpenGL window %6.1f ms   "
                "zentrav title page %6.1f ms\n"
                "%-10s ratio %.2fx to the bare window (goal <= 1.3x), %.2fx to the bare window with shared GL, "
                "%.2fx to the bare OpenGL window\n",
                platform, b, g, w, z, "", z / b, z / g, z / w);
    std::fflush(stdout);
}

// Starts Zentrav and leaves it on its title page; counts the engine's processes below it.
void checkNoEngine(const QProcessEnvironment &base, const QString &folder)
{
    QProcessEnvironment env = base;
    env.insert(QStringLiteral("LAB_STARTUP_MARK"), QStringLiteral("stay"));
    QProcess p;
    p.setProcessEnvironment(env);
    p.setWorkingDirectory(folder);
    p.setReadChannel(QProcess::StandardError);
    p.start(QStringLiteral(ZENTRAV_EXE), {});
    QByteArray err;
    while (!err.contains("shown\n") && p.waitForReadyRead(-1))
        err += p.readAllStandardError();
    std::printf("browser-engine processes while the title page is shown: %d\n",
                labtest::countEngineProcesses(p.processId()));
    p.kill();
    p.waitForFinished(-1);
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc > 1 && qstrcmp(argv[1], "--bare") == 0)
        return bareWindow(argc, argv, Floor::Bare);
    if (argc > 1 && qstrcmp(argv[1], "--bare-gl") == 0)
        return bareWindow(argc, argv, Floor::SharedGl);
    if (argc > 1 && qstrcmp(argv[1], "--bare-glwindow") == 0)
        return bareWindow(argc, argv, Floor::GlWindow);
    if (argc > 1 && qstrcmp(argv[1], "--split") == 0)
        return split(argc, argv);

    QCoreApplication app(argc, argv);
    QTemporaryDir lab;
    const QString source = QFileInfo(QStringLiteral(__FILE__)).absolutePath() + QStringLiteral("/../../sample/1.rtf");
    QFile::copy(source, lab.filePath(QStringLiteral("1.rtf")));

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    measure("offscreen", env, lab.path());
    measureSplit(env, lab.path());

    if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty()) {
        std::printf("xcb        Xvfb not installed: not measured\n");
        checkNoEngine(env, lab.path());
        return 0;
    }
    labtest::XSession x;
    QString error;
    if (!x.start(&error, QSize(1024, 768))) {
        std::printf("xcb        %s: not measured\n", qPrintable(error));
        return 1;
    }
    env = x.environment();
    measure("xcb (Xvfb)", env, lab.path());
    checkNoEngine(env, lab.path());
    return 0;
}
