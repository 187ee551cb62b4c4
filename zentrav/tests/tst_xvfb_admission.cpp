// The real executable in a real X server (Xvfb), with the real message boxes:
// a registration that fails on a missing "Qest.txt" shows the error box (caption
// "zentrav") and stays on the registration page; the press repeated once the
// file is there registers; ten answers that are all wrong bring the fail box,
// while which the journal already holds "незачeт"; Enter closes it and the
// program ends with exit code 0. Screenshots go to $LAB_BINARY_DIR/screenshots.
#include "labtest.h"
#include "screenshots.h"
#include "xsession.h"

#include "records/records.h"

#include <QProcess>
#include <QStandardPaths>
#include <QtTest>

#include <cstring>

namespace {

QByteArray questionFile(const char *name, int rightAnswer)
{
    records::TQuestionRec q;
    std::memset(&q, 0, sizeof q);
    q.Number = 1;
    q.RightAnswer = rightAnswer;
    q.Question.setText(std::string(name) + ": что измеряют на стенде?");
    for (int n = 1; n <= 4; ++n)
        q.answer(n).setText("Ответ " + std::to_string(n));
    return labtest::bytesOf(q);
}

} // namespace

class TestXvfbAdmission : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        for (const char *tool : {"Xvfb", "xdotool", "setxkbmap"}) {
            if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
                QSKIP(qPrintable(QStringLiteral("%1 is not installed").arg(QString::fromLatin1(tool))));
        }
        QString error;
        QVERIFY2(x_.start(&error, QSize(1024, 768)), qPrintable(error));
        shots_ = qEnvironmentVariable("LAB_BINARY_DIR") + QStringLiteral("/screenshots");
        QVERIFY(QDir().mkpath(shots_));
    }

    void registrationAndAFailedTest()
    {
        labtest::ScopedLabFolder folder;
        const QString source = qEnvironmentVariable("LAB_SOURCE_DIR");
        QVERIFY(QFile::copy(source + QStringLiteral("/sample/1.rtf"), folder.file(QStringLiteral("1.rtf"))));
        // A theory page of one colour, so that a screenshot tells when the engine has drawn it.
        QVERIFY(labtest::writeBytes(folder.file(QStringLiteral("1.htm")),
                                    "<html><body style='background:#ff00ff'>Теория</body></html>"));
        // RightAnswer 4 on both files: with dxf1 left ticked every answer is wrong.
        QVERIFY(labtest::writeBytes(folder.file(QStringLiteral("Qest1.txt")), questionFile("B", 4)));
        const QString journal = folder.file(QStringLiteral("Students.DAT"));

        QProcess zentrav;
        QByteArray err;
        QVERIFY(x_.startShown(zentrav, qEnvironmentVariable("LAB_BINARY_DIR") + QStringLiteral("/zentrav/zentrav"),
                              folder.path(), &err));

        // The window is at 17, 0 and the server runs no window manager: a
        // control at x, y of the page is at 17 + x, y on the screen.
        auto click = [&](int x, int y) { x_.click(QPoint(17 + x, y)); };
        // The message boxes carry the program's title, "zentrav"; the main window its caption.
        auto box = [&]() -> unsigned long {
            for (const unsigned long id : x_.windowsOf(zentrav.processId()))
                if (x_.title(id) == QLatin1String("zentrav"))
                    return id;
            return 0;
        };
        // A real key through the XTEST extension, after the box has the focus. (A key
        // sent to the window as an event is no real key: its release never
        // arrives, and Qt then closes the next box at once.)
        auto answerWithEnter = [&](unsigned long id) {
            x_.focus(id);
            x_.keys({QStringLiteral("Return")});
        };
        // Every wait below also ends when the program is gone, and says why.
        auto gone = [&] { return zentrav.state() != QProcess::Running; };
        auto stderrText = [&] {
            return QStringLiteral("the program ended (exit code %1): ").arg(zentrav.exitCode())
                 + QString::fromUtf8(err += zentrav.readAllStandardError()).right(600);
        };
        auto screenshot = [&](const char *name) {
            labtest::saveScreenshot(x_.grab(), shots_ + QLatin1Char('/') + QString::fromLatin1(name));
        };
        // Waits for a message box of the program; 0 when none came.
        auto waitForBox = [&] {
            unsigned long found = 0;
            labtest::waitUntil([&] { return (found = box()) != 0 || gone(); });
            return found;
        };

        click(622 + 50, 514 + 20); // "Далее..." on the title page
        click(272 + 101, 432 + 31); // "Регистрация", with "Qest.txt" missing
        unsigned long id = waitForBox();
        QVERIFY2(!gone(), qPrintable(stderrText()));
        QVERIFY(id != 0);
        screenshot("zentrav_xvfb_registration_error.png");
        // The new student is in the journal already: registration stopped at the question file.
        QCOMPARE(QFileInfo(journal).size(), qint64(records::kStudentRecSize));
        answerWithEnter(id);
        QVERIFY(labtest::waitUntil([&] { return box() == 0; }));

        QVERIFY(labtest::writeBytes(folder.file(QStringLiteral("Qest.txt")), questionFile("A", 4)));
        click(272 + 101, 432 + 31); // "Регистрация" again: the record is found, not appended
        // The theory page, by its one colour: drawn by the engine.
        auto pixel = [&](int x, int y) { return x_.grab(QRect(17 + x, y, 1, 1)).pixelColor(0, 0); };
        QColor seen;
        labtest::waitUntil([&] { return gone() || (seen = pixel(340, 300)) == QColor(255, 0, 255); });
        QVERIFY2(!gone(), qPrintable(stderrText()));
        screenshot("zentrav_xvfb_theory.png");
        QCOMPARE(seen, QColor(255, 0, 255));
        // One click on "Далее..." on the theory page: the browser's area turns
        // into the dark question panel.
        click(680 + 26, 518 + 20);
        labtest::waitUntil([&] { return gone() || qGray((seen = pixel(340, 300)).rgb()) < 100; });
        QVERIFY2(!gone(), qPrintable(stderrText()));
        QVERIFY2(qGray(seen.rgb()) < 100, qPrintable(seen.name()));
        for (int n = 1; n <= 10; ++n)
            click(56 + 133, 478 + 18); // "OK"
        id = waitForBox();
        QVERIFY2(!gone(), qPrintable(stderrText()));
        QVERIFY(id != 0);
        screenshot("zentrav_xvfb_test_failed.png");

        // While the fail box is shown the journal holds the verdict already.
        const QByteArray bytes = labtest::readBytes(journal);
        QCOMPARE(bytes.size(), int(records::kStudentRecSize));
        records::TStudentRec rec;
        std::memcpy(&rec, bytes.constData(), sizeof rec);
        QCOMPARE(rec.Shifr.text(), std::string("123456"));
        QCOMPARE(rec.Score.text(), std::string("0"));
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(&rec.Result), 8), QByteArray::fromHex("07EDE5E7E0F765F2"));
        QCOMPARE(zentrav.state(), QProcess::Running);

        answerWithEnter(id);
        QVERIFY(zentrav.waitForFinished(-1));
        QCOMPARE(zentrav.exitStatus(), QProcess::NormalExit);
        QCOMPARE(zentrav.exitCode(), 0);
    }

private:
    labtest::XSession x_;
    QString shots_;
};

QTEST_MAIN(TestXvfbAdmission)
#include "tst_xvfb_admission.moc"
