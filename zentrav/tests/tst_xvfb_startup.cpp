// The real executable in a real X server (Xvfb): the title page is on the
// screen (a screenshot that is not blank), the window offers the window
// manager no close, minimize or maximize, a close that the window manager
// asks for (WM_DELETE_WINDOW) is refused, and no browser-engine process runs
// before the theory page. Screenshots go to $LAB_BINARY_DIR/screenshots.
#include "labtest.h"
#include "toolkit/tests/engineprocesses.h"

#include <QLibrary>
#include <QProcess>
#include <QStandardPaths>
#include <QtTest>

#include <set>

namespace {

// Sends WM_PROTOCOLS / WM_DELETE_WINDOW to a window, as a window manager does
// when the user closes a window from its frame (defined below, with Xlib).
bool sendDeleteWindow(const QByteArray &display, unsigned long window);

int distinctColours(const QImage &image)
{
    std::set<QRgb> colours;
    const QImage img = image.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            colours.insert(img.pixel(x, y));
    return int(colours.size());
}

int meanBrightness(const QImage &image, const QRect &r)
{
    qint64 sum = 0, n = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x, ++n)
            sum += qGray(image.pixel(x, y));
    return n ? int(sum / n) : 0;
}

QString run(const QString &program, const QStringList &args, const QProcessEnvironment &env)
{
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(program, args);
    p.waitForFinished(-1);
    return QString::fromUtf8(p.readAllStandardOutput());
}

} // namespace

class TestXvfbStartup : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        for (const char *tool : {"Xvfb", "import", "xprop", "xdotool"}) {
            if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
                QSKIP(qPrintable(QStringLiteral("%1 is not installed").arg(QString::fromLatin1(tool))));
        }
        // A free display: the server writes its number when it is ready.
        xvfb_.start(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                                             QStringLiteral("0"), QStringLiteral("1024x768x24"),
                                             QStringLiteral("-nolisten"), QStringLiteral("tcp")});
        QVERIFY(xvfb_.waitForStarted(-1));
        QTRY_VERIFY_WITH_TIMEOUT(xvfb_.canReadLine(), 60000);
        display_ = ":" + xvfb_.readLine().trimmed();
        env_ = QProcessEnvironment::systemEnvironment();
        env_.insert(QStringLiteral("DISPLAY"), QString::fromLatin1(display_));
        env_.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        shots_ = qEnvironmentVariable("LAB_BINARY_DIR") + QStringLiteral("/screenshots");
        QVERIFY(QDir().mkpath(shots_));
    }

    void cleanupTestCase()
    {
        if (xvfb_.state() != QProcess::NotRunning) {
            xvfb_.terminate();
            xvfb_.waitForFinished(-1);
        }
    }

    void titlePageOnTheScreen()
    {
        labtest::ScopedLabFolder folder;
        const QString source = qEnvironmentVariable("LAB_SOURCE_DIR");
        QVERIFY(QFile::copy(source + QStringLiteral("/sample/1.rtf"), folder.file(QStringLiteral("1.rtf"))));

        QProcess zentrav;
        QProcessEnvironment env = env_;
        env.insert(QStringLiteral("LAB_STARTUP_MARK"), QStringLiteral("stay"));
        zentrav.setProcessEnvironment(env);
        zentrav.setWorkingDirectory(folder.path());
        zentrav.start(qEnvironmentVariable("LAB_BINARY_DIR") + QStringLiteral("/zentrav/zentrav"), {});
        QVERIFY(zentrav.waitForStarted(-1));
        QByteArray err;
        QTRY_VERIFY_WITH_TIMEOUT((err += zentrav.readAllStandardError()).contains("shown\n"), 60000);

        // The screenshot of the title page: the window at 17, 0 holds the picture.
        const QString title = shots_ + QStringLiteral("/zentrav_xvfb_title.png");
        auto screenshot = [&](const QString &path) {
            run(QStringLiteral("import"), {QStringLiteral("-window"), QStringLiteral("root"), path}, env_);
            return QImage(path);
        };
        const QRect window(17, 0, 733, 562);
        QImage shot;
        // (QTRY counts its timeout in steps of 50 ms plus each screenshot's own time.)
        QTRY_VERIFY_WITH_TIMEOUT((shot = screenshot(title)).size() == QSize(1024, 768)
                                     && distinctColours(shot.copy(window)) > 1000, 5000);
        QVERIFY(meanBrightness(shot, QRect(150 + 17, 124, 381, 45)) < 120); // the dark title picture

        // What the window manager is told: the caption, and no close, minimize
        // or maximize among the functions of the window (Motif hints).
        const QString id = run(QStringLiteral("xdotool"),
                               {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--pid"),
                                QString::number(zentrav.processId())}, env_).trimmed();
        QVERIFY2(!id.isEmpty() && !id.contains(QLatin1Char('\n')), qPrintable(id));
        const QString props = run(QStringLiteral("xprop"), {QStringLiteral("-id"), id, QStringLiteral("_NET_WM_NAME"),
                                                            QStringLiteral("_MOTIF_WM_HINTS")}, env_);
        QVERIFY2(props.contains(QString::fromUtf8("= \"ЭКУ \\\"Параметры операционных усилителей\\\"\"")), qPrintable(props));
        const QRegularExpression motif(QStringLiteral("_MOTIF_WM_HINTS\\S* = (0x[0-9a-f]+), (0x[0-9a-f]+)"));
        const auto m = motif.match(props);
        QVERIFY2(m.hasMatch(), qPrintable(props));
        const uint flags = m.captured(1).toUInt(nullptr, 16), functions = m.captured(2).toUInt(nullptr, 16);
        QVERIFY(flags & 1u);                           // the functions are given
        QCOMPARE(functions & (1u | 8u | 16u | 32u), 0u); // not all, no minimize, maximize, close

        // A close from the window manager, then a click on "Далее...": the
        // window is still there and shows the registration page.
        QVERIFY(sendDeleteWindow(display_, id.toULong()));
        run(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QString::number(17 + 622 + 50),
                                        QString::number(514 + 20), QStringLiteral("click"), QStringLiteral("1")}, env_);
        const QString registration = shots_ + QStringLiteral("/zentrav_xvfb_registration.png");
        QTRY_VERIFY_WITH_TIMEOUT(meanBrightness(shot = screenshot(registration), QRect(150 + 17, 124, 381, 45)) > 200,
                                 5000);
        QCOMPARE(zentrav.state(), QProcess::Running);
        QVERIFY(run(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                                QStringLiteral("--pid"), QString::number(zentrav.processId())}, env_)
                    .contains(id));

        // No browser engine before the theory page.
        QCOMPARE(labtest::countEngineProcesses(zentrav.processId()), 0);

        zentrav.kill();
        zentrav.waitForFinished(-1);
    }

private:
    QProcess xvfb_;
    QByteArray display_;
    QProcessEnvironment env_;
    QString shots_;
};

QTEST_MAIN(TestXvfbStartup)
#include "tst_xvfb_startup.moc"

// Xlib last: its macros (Bool, Status, None ...) would clash with Qt's names.
#include <X11/Xlib.h>

namespace {

bool sendDeleteWindow(const QByteArray &display, unsigned long window)
{
    QLibrary x11(QStringLiteral("X11"), 6);
    using OpenDisplay = Display *(*)(const char *);
    using InternAtom = Atom (*)(Display *, const char *, int);
    using SendEvent = int (*)(Display *, Window, int, long, XEvent *);
    using Flush = int (*)(Display *);
    using CloseDisplay = int (*)(Display *);
    auto open = reinterpret_cast<OpenDisplay>(x11.resolve("XOpenDisplay"));
    auto intern = reinterpret_cast<InternAtom>(x11.resolve("XInternAtom"));
    auto send = reinterpret_cast<SendEvent>(x11.resolve("XSendEvent"));
    auto flush = reinterpret_cast<Flush>(x11.resolve("XFlush"));
    auto close = reinterpret_cast<CloseDisplay>(x11.resolve("XCloseDisplay"));
    if (!open || !intern || !send || !flush || !close)
        return false;
    Display *d = open(display.constData());
    if (!d)
        return false;
    XEvent ev{};
    ev.xclient.type = ClientMessage;
    ev.xclient.window = window;
    ev.xclient.message_type = intern(d, "WM_PROTOCOLS", 0);
    ev.xclient.format = 32;
    ev.xclient.data.l[0] = long(intern(d, "WM_DELETE_WINDOW", 0));
    ev.xclient.data.l[1] = CurrentTime;
    const bool sent = send(d, window, 0, NoEventMask, &ev) != 0;
    flush(d);
    close(d);
    return sent;
}

} // namespace
