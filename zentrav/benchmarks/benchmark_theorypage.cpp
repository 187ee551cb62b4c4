// The theory page after registration: from the click on "Регистрация" to the
// theory page drawn in the browser's frame, in Zentrav's own window with the
// engine started the way the program starts it (in idle time after the first
// paint), against the floor: the same page loaded by a second browser in the
// same process, whose engine is already running and whose view is made and
// ready (so that only the load and the drawing of the page remain). Also the same click without
// the idle start (the engine started by the navigation itself), for scale.
//
// Each measurement runs in a fresh process (this executable with --click,
// --cold or --floor), the medians of several runs under the offscreen platform
// and, when Xvfb is installed, in a real X server. A frame counts as drawn
// when the browser's area shows the page: many colours where it was blank.
#include "testing/xsession.h"
#include "toolkit/colorbutton.h"
#include "toolkit/webbrowser.h"
#include "zentrav/form1.h"

#include "records/records.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <set>
#include <vector>

namespace {

constexpr int kRuns = 7;

int distinctColours(const QImage &image)
{
    std::set<QRgb> colours;
    const QImage img = image.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < img.height(); y += 3)
        for (int x = 0; x < img.width(); x += 3)
            colours.insert(img.pixel(x, y));
    return int(colours.size());
}

// Runs the event loop until done() holds; false after a minute.
bool waitFor(const std::function<bool()> &done)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > 60000)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
    }
    return true;
}

bool drawn(toolkit::TWebBrowser *browser)
{
    return browser->view() && browser->view()->isVisible() && distinctColours(browser->grab().toImage()) > 40;
}

// Milliseconds from the click to the page drawn; -1 on failure.
int runOnce(const QString &mode)
{
    zentrav::TForm1 form;
    form.show();
    auto *browser = form.findChild<toolkit::TWebBrowser *>(QStringLiteral("WebBrowser1"));
    auto *registration = form.findChild<toolkit::TdxfColorButton *>(QStringLiteral("dxfColorButton4"));
    bool ready = false;
    if (mode != QLatin1String("--cold")) {
        // As the program does: the first paint, idle time, then the engine.
        if (!waitFor([&] { return form.isVisible(); }))
            return -1;
        form.PrepareTheoryPage([&] { ready = true; });
        if (!waitFor([&] { return ready; }))
            return -1;
    }
    form.dxfColorButton2Click();
    QCoreApplication::processEvents();
    QElapsedTimer clock;
    if (mode == QLatin1String("--floor")) {
        // The same page in a second browser of the same size, its engine running.
        QWidget window;
        window.resize(form.size());
        auto *second = new toolkit::TWebBrowser(&window);
        second->setGeometry(browser->geometry());
        window.show();
        bool secondReady = false;
        second->OnEngineReady = [&] { secondReady = true; };
        second->preload();
        if (!waitFor([&] { return secondReady; }))
            return -1;
        clock.start();
        second->navigate(QStringLiteral("1.htm"));
        if (!waitFor([&] { return drawn(second); }))
            return -1;
        return int(clock.elapsed());
    }
    clock.start();
    registration->OnClick();
    if (!waitFor([&] { return drawn(browser); }))
        return -1;
    return int(clock.elapsed());
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? -1 : v[v.size() / 2];
}

double medianOf(const QString &mode, const QProcessEnvironment &env, const QString &folder)
{
    std::vector<double> times;
    for (int i = 0; i < kRuns; ++i) {
        QFile::remove(folder + QStringLiteral("/Students.DAT"));
        QProcess p;
        p.setProcessEnvironment(env);
        p.setWorkingDirectory(folder);
        p.start(QCoreApplication::applicationFilePath(), {mode});
        p.waitForFinished(-1);
        bool ok = false;
        const double ms = QString::fromLatin1(p.readAllStandardOutput()).trimmed().toDouble(&ok);
        if (!ok || ms < 0)
            return -1;
        times.push_back(ms);
    }
    return median(times);
}

void measure(const char *platform, const QProcessEnvironment &env, const QString &folder)
{
    medianOf(QStringLiteral("--floor"), env, folder); // warm-up: libraries into the page cache
    const double floor = medianOf(QStringLiteral("--floor"), env, folder);
    const double click = medianOf(QStringLiteral("--click"), env, folder);
    const double cold = medianOf(QStringLiteral("--cold"), env, folder);
    if (floor <= 0 || click < 0 || cold < 0) {
        std::printf("%-10s a run failed\n", platform);
        return;
    }
    std::printf("%-10s click on \"Регистрация\" to the theory page drawn %6.1f ms   the same page, engine running %6.1f ms\n"
                "%-10s ratio %.2fx (goal <= 1.5x); without the idle start %6.1f ms (%.2fx)\n",
                platform, click, floor, "", click / floor, cold, cold / floor);
    std::fflush(stdout);
}

QByteArray questionRecord()
{
    records::TQuestionRec q;
    std::memset(&q, 0, sizeof q);
    q.Number = 1;
    q.RightAnswer = 1;
    q.Question.setText("Вопрос");
    return QByteArray(reinterpret_cast<const char *>(&q), sizeof q);
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc > 1 && argv[1][0] == '-') {
        toolkit::prepareBrowserEngine();
        QApplication app(argc, argv);
        std::printf("%d\n", runOnce(QString::fromLatin1(argv[1])));
        std::fflush(stdout);
        return 0;
    }

    QCoreApplication app(argc, argv);
    QTemporaryDir lab;
    const QString sample = QFileInfo(QStringLiteral(__FILE__)).absolutePath() + QStringLiteral("/../../sample/");
    QFile::copy(sample + QStringLiteral("1.rtf"), lab.filePath(QStringLiteral("1.rtf")));
    QFile::copy(sample + QStringLiteral("1.htm"), lab.filePath(QStringLiteral("1.htm")));
    QFile questions(lab.filePath(QStringLiteral("Qest.txt")));
    if (!questions.open(QIODevice::WriteOnly) || questions.write(questionRecord()) != qint64(records::kQuestionRecSize))
        return 1;
    questions.close();

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    measure("offscreen", env, lab.path());

    if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty()) {
        std::printf("xcb        Xvfb not installed: not measured\n");
        return 0;
    }
    labtest::XSession x;
    QString error;
    if (!x.start(&error, QSize(1024, 768))) {
        std::printf("xcb        %s: not measured\n", qPrintable(error));
        return 1;
    }
    measure("xcb (Xvfb)", x.environment(), lab.path());
    return 0;
}
