// The real executable in a real X server (Xvfb): the title page is on the
// screen (a screenshot that is not blank), the window offers the window
// manager no close, minimize or maximize, a close that the window manager
// asks for (WM_DELETE_WINDOW) is refused, and no browser-engine process runs
// before the theory page. Screenshots go to $LAB_BINARY_DIR/screenshots.
#include "labtest.h"
#include "xsession.h"
#include "toolkit/tests/engineprocesses.h"

#include <QProcess>
#include <QStandardPaths>
#include <QtTest>

namespace {

int meanBrightness(const QImage &image, const QRect &r)
{
    qint64 sum = 0, n = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x, ++n)
            sum += qGray(image.pixel(x, y));
    return n ? int(sum / n) : 0;
}

} // namespace

class TestXvfbStartup : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        for (const char *tool : {"Xvfb", "xprop", "xdotool", "setxkbmap"}) {
            if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
                QSKIP(qPrintable(QStringLiteral("%1 is not installed").arg(QString::fromLatin1(tool))));
        }
        QString error;
        QVERIFY2(x_.start(&error, QSize(1024, 768)), qPrintable(error));
        shots_ = qEnvironmentVariable("LAB_BINARY_DIR") + QStringLiteral("/screenshots");
        QVERIFY(QDir().mkpath(shots_));
    }

    void titlePageOnTheScreen()
    {
        labtest::ScopedLabFolder folder;
        const QString source = qEnvironmentVariable("LAB_SOURCE_DIR");
        QVERIFY(QFile::copy(source + QStringLiteral("/sample/1.rtf"), folder.file(QStringLiteral("1.rtf"))));

        QProcess zentrav;
        QProcessEnvironment env = x_.environment();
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
            const QImage image = x_.grab();
            image.save(path);
            return image;
        };
        const QRect window(17, 0, 733, 562);
        QImage shot;
        // (QTRY counts its timeout in steps of 50 ms plus each screenshot's own time.)
        QTRY_VERIFY_WITH_TIMEOUT((shot = screenshot(title)).size() == QSize(1024, 768)
                                     && labtest::distinctColours(shot.copy(window)) > 1000, 5000);
        QVERIFY(meanBrightness(shot, QRect(150 + 17, 124, 381, 45)) < 120); // the dark title picture

        // What the window manager is told: the caption, and no close, minimize
        // or maximize among the functions of the window (Motif hints).
        const QList<unsigned long> ids = x_.windowsOf(zentrav.processId());
        QCOMPARE(ids.size(), 1);
        const unsigned long id = ids.front();
        const QString props = x_.tool(QStringLiteral("xprop"), {QStringLiteral("-id"), QString::number(id),
                                                                QStringLiteral("_NET_WM_NAME"),
                                                                QStringLiteral("_MOTIF_WM_HINTS")});
        QVERIFY2(props.contains(QString::fromUtf8("= \"ЭКУ \\\"Параметры операционных усилителей\\\"\"")), qPrintable(props));
        const QRegularExpression motif(QStringLiteral("_MOTIF_WM_HINTS\\S* = (0x[0-9a-f]+), (0x[0-9a-f]+)"));
        const auto m = motif.match(props);
        QVERIFY2(m.hasMatch(), qPrintable(props));
        const uint flags = m.captured(1).toUInt(nullptr, 16), functions = m.captured(2).toUInt(nullptr, 16);
        QVERIFY(flags & 1u);                           // the functions are given
        QCOMPARE(functions & (1u | 8u | 16u | 32u), 0u); // not all, no minimize, maximize, close

        // A close from the window manager, then a click on "Далее...": the
        // window is still there and shows the registration page.
        QVERIFY(x_.requestClose(id));
        x_.click(QPoint(17 + 622 + 50, 514 + 20));
        const QString registration = shots_ + QStringLiteral("/zentrav_xvfb_registration.png");
        QTRY_VERIFY_WITH_TIMEOUT(meanBrightness(shot = screenshot(registration), QRect(150 + 17, 124, 381, 45)) > 200,
                                 5000);
        QCOMPARE(zentrav.state(), QProcess::Running);
        QVERIFY(x_.windowsOf(zentrav.processId()).contains(id));

        // No browser engine before the theory page.
        QCOMPARE(labtest::countEngineProcesses(zentrav.processId()), 0);

        zentrav.kill();
        zentrav.waitForFinished(-1);
    }

private:
    labtest::XSession x_;
    QString shots_;
};

QTEST_MAIN(TestXvfbStartup)
#include "tst_xvfb_startup.moc"
