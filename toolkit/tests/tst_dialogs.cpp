// The message boxes, the default error box and the user-event boundary.
#include "dialogrecorder.h"
#include "records/ioerror.h"
#include "toolkit/convert.h"
#include "toolkit/button.h"
#include "toolkit/colorbutton.h"
#include "toolkit/dxfcheckbox.h"
#include "toolkit/errors.h"
#include "toolkit/formfonts.h"
#include "toolkit/guarded.h"
#include "toolkit/speedbutton.h"
#include "toolkit/trackbar.h"

#include <QFontInfo>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

using namespace toolkit;

class TestDialogs : public QObject {
    Q_OBJECT

private slots:
    // applicationTitle() is also the caption that guardedShowsEveryErrorAndStops expects on every
    // error box, so a change to the title rule shows up in both tests.
    void captionIsTheExecutableName()
    {
        // The test executable is "toolkit_tst_dialogs": first character kept, the rest lower case.
        QCOMPARE(applicationTitle(), QStringLiteral("toolkit_tst_dialogs"));
    }

    // The rows pin down when errorBoxText adds a full stop. Text ending in a letter or digit gets
    // one. Text already ending in a full stop, an apostrophe or a bracket is left alone. Empty
    // text stays empty.
    void fullStopRule_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        QTest::newRow("letter") << "File not found" << "File not found.";
        QTest::newRow("digit") << "I/O error 103" << "I/O error 103.";
        QTest::newRow("already a full stop") << "Done." << "Done.";
        QTest::newRow("closing quote sorts before") << "'12a' is not a valid integer value" << "'12a' is not a valid integer value.";
        QTest::newRow("apostrophe at the end") << "'x'" << "'x'";
        QTest::newRow("bracket sorts before") << "(x)" << "(x)";
        // The Cyrillic row shows that the letter test is not limited to ASCII.
        QTest::newRow("cyrillic") << "Ошибка" << "Ошибка.";
        // Empty input must come back empty, with no lone full stop.
        QTest::newRow("empty") << "" << "";
    }
    void fullStopRule()
    {
        QFETCH(QString, text);
        QFETCH(QString, shown);
        QCOMPARE(errorBoxText(text), shown);
    }

    void guardedShowsEveryErrorAndStops()
    {
        // The recorder is created before any guarded call, so every box request from this test is
        // recorded in dialogs.requests.
        labtest::DialogRecorder dialogs;
        int steps = 0;
        // Each guarded call shows one box for its exception and then returns normally, so the next
        // call still runs.
        guarded([&] { ++steps; throw records::EInOutError(2); });
        // StrToInt throws on "12a", so the second ++steps is skipped. The total is 1 + 1 + 1 + 1 =
        // 4, not 5.
        guarded([&] { ++steps; StrToInt(QStringLiteral("12a")); ++steps; });
        guarded([&] { ++steps; throw EFOpenError::cannotOpen(QStringLiteral("/lab/1.rtf")); });
        // A lambda that does not throw shows no box, so four calls give three expected texts.
        guarded([&] { ++steps; });
        QCOMPARE(steps, 4);
        // The texts arrive in call order, and each has already passed the full-stop rule checked
        // in fullStopRule.
        QCOMPARE(dialogs.texts(), (QStringList{QStringLiteral("File not found."),
                                               QStringLiteral("'12a' is not a valid integer value."),
                                               QStringLiteral("Cannot open file /lab/1.rtf.")}));
        // Every recorded request must be a plain error box: Error kind, the application title as
        // caption, and a single Ok button.
        for (const auto &r : dialogs.requests) {
            QCOMPARE(r.kind, DialogKind::Error);
            QCOMPARE(r.caption, applicationTitle());
            QCOMPARE(r.buttons, QList<DialogButton>{DialogButton::Ok});
        }
    }

    void confirmationRequest()
    {
        labtest::DialogRecorder dialogs;
        // The recorder answers each request with the next queued button, so confirm returns No
        // without a real box appearing.
        dialogs.answers.enqueue(DialogButton::No);
        QCOMPARE(confirm(QStringLiteral("Удалить?")), DialogButton::No);
        QCOMPARE(dialogs.requests.size(), 1);
        QCOMPARE(dialogs.requests[0].caption, QStringLiteral("Confirm"));
        QCOMPARE(dialogs.requests[0].kind, DialogKind::Confirmation);
        // The order matters: Yes comes before No.
        QCOMPARE(dialogs.requests[0].buttons, (QList<DialogButton>{DialogButton::Yes, DialogButton::No}));
    }

    // The real box: Enter answers Yes, Esc answers No, closing gives Cancel.
    void realConfirmationBox_data()
    {
        // The action column is a code read by the poll lambda: 0 presses Return, 1 presses Escape,
        // and any other value closes the box.
        QTest::addColumn<int>("action");
        QTest::addColumn<DialogButton>("answer");
        QTest::newRow("enter") << 0 << DialogButton::Yes;
        QTest::newRow("escape") << 1 << DialogButton::No;
        QTest::newRow("closed") << 2 << DialogButton::Cancel;
    }
    // No DialogRecorder exists here, so confirm opens a real modal QMessageBox and blocks in its
    // loop. The timer is the only way the test gets control while the box is open.
    void realConfirmationBox()
    {
        QFETCH(int, action);
        QFETCH(DialogButton, answer);
        QString seenText, seenCaption, seenYes;
        QTimer poll;
        // The timer polls every 10 ms until the active modal widget is a QMessageBox, because the
        // box exists only after confirm has entered its loop.
        poll.setInterval(10);
        connect(&poll, &QTimer::timeout, this, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box)
                return;
            // Stopping first keeps later ticks, which still fire inside the box's loop, from
            // acting on the box a second time.
            poll.stop();
            seenText = box->text();
            seenCaption = box->windowTitle();
            // If there is no default button, seenYes stays empty and the "&Yes" comparison fails
            // instead of dereferencing null.
            seenYes = box->defaultButton() ? box->defaultButton()->text() : QString();
            if (action == 0)
                QTest::keyClick(box, Qt::Key_Return);
            else if (action == 1)
                QTest::keyClick(box, Qt::Key_Escape);
            else
                box->close();
        });
        // The timer must start before confirm is called, since confirm does not return until the
        // box is answered.
        poll.start();
        QCOMPARE(confirm(QStringLiteral("Вы уверены?")), answer);
        QCOMPARE(seenText, QStringLiteral("Вы уверены?"));
        QCOMPARE(seenCaption, QStringLiteral("Confirm"));
        // "&Yes" includes the mnemonic ampersand; this checks that Yes is the default button,
        // which is why Return answers Yes.
        QCOMPARE(seenYes, QStringLiteral("&Yes"));
    }

    // A user's click whose handler sets another control, whose own handler
    // fails: the failure ends the outer handler at the assignment, and one
    // error box tells of it.
    void nestedFailureEndsTheOuterRun_data()
    {
        QTest::addColumn<QString>("nested");
        QTest::newRow("switch set from code") << "switch";
        QTest::newRow("track bar moved from code") << "track bar";
        QTest::newRow("speed button clicked from code") << "speed button";
        QTest::newRow("colour button clicked from code") << "colour button";
        QTest::newRow("push button clicked from code") << "push button";
        QTest::newRow("failure two runs deep") << "two deep";
    }
    void nestedFailureEndsTheOuterRun()
    {
        QFETCH(QString, nested);
        labtest::DialogRecorder dialogs;
        QWidget window;
        TdxfColorButton outer(&window), inner(&window);
        TdxfCheckBox box(&window), second(&window);
        TTrackBar bar(&window);
        TSpeedButton speed(&window);
        TButton push(&window);
        outer.setGeometry(0, 0, 105, 37);
        bar.setMax(100);
        QStringList log;
        // This one failing handler logs "nested" before throwing, so the log shows exactly where
        // the run stopped.
        const auto fail = [&] {
            log << QStringLiteral("nested");
            throw std::runtime_error("Disk full");
        };
        // A single chained assignment gives every inner control the same failing handler, so the
        // rows differ only in which control the outer handler touches.
        box.OnClick = bar.OnChange = speed.OnClick = inner.OnClick = second.OnClick = push.OnClick = fail;
        // In this row, box's handler sets second, whose handler fails, so the exception must pass
        // through two nested runs.
        if (nested == QLatin1String("two deep")) {
            box.OnClick = [&] {
                second.setChecked(true);
                log << QStringLiteral("after the inner assignment");
            };
        }
        outer.OnClick = [&] {
            log << QStringLiteral("outer");
            if (nested == QLatin1String("track bar"))
                bar.setPosition(40);
            else if (nested == QLatin1String("speed button"))
                speed.click();
            else if (nested == QLatin1String("colour button"))
                inner.click();
            else if (nested == QLatin1String("push button"))
                push.click();
            else
                box.setChecked(true);
            log << QStringLiteral("after the assignment");
        };
        // The window is shown and exposed so the mouse click reaches outer as a real user click.
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTest::mouseClick(&outer, Qt::LeftButton);
        // Neither "after the assignment" nor, in the two-deep row, "after the inner assignment"
        // may appear.
        QCOMPARE(log, (QStringList{QStringLiteral("outer"), QStringLiteral("nested")}));
        QCOMPARE(dialogs.texts(), QStringList{QStringLiteral("Disk full.")});
    }

    // An event that a box's loop delivers (a timer's) is a run of its own: its
    // failure is shown at once, and the run that showed the box goes on.
    void eventDuringABoxIsARunOfItsOwn()
    {
        labtest::DialogRecorder dialogs;
        QStringList log;
        // The onDialog hook runs while a recorded box is up. The guarded call inside it plays the
        // part of a timer event delivered by the box's loop.
        dialogs.onDialog = [&](const DialogRequest &r) {
            log << QStringLiteral("box: ") + r.text;
            if (r.text == QStringLiteral("Время истекло"))
                guarded([] { throw std::runtime_error("File not found"); });
        };
        guarded([&] {
            showMessage(QStringLiteral("Время истекло"));
            log << QStringLiteral("after the box");
        });
        // The outer box is recorded first, then the inner run's own box, and only after both does
        // the outer run log its next step.
        QCOMPARE(log, (QStringList{QStringLiteral("box: Время истекло"), QStringLiteral("box: File not found."),
                                   QStringLiteral("after the box")}));
    }

    // A message box is a window of its own: it shows its texts in the forms'
    // family, not in the platform's default one.
    void realBoxUsesTheFormsFontFamily()
    {
        QWidget form;
        QFont font(QStringLiteral("Liberation Mono"));
        form.setFont(font);
        form.setProperty("fontPixelSize", 16);
        // The form font family is saved before applyFontPixelSizes and restored after the box
        // closes, so whatever that call records does not outlast this test.
        const QString savedFamily = formFontFamily();
        applyFontPixelSizes(&form);
        form.show();
        QString labelFamily, buttonFamily;
        QTimer poll;
        poll.setInterval(10);
        connect(&poll, &QTimer::timeout, this, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box)
                return;
            poll.stop();
            // qt_msgbox_label is the object name of QMessageBox's text label. If it is not found,
            // labelFamily stays empty and the comparison fails. QFontInfo gives the family
            // actually resolved, not the one requested.
            if (auto *label = box->findChild<QLabel *>(QStringLiteral("qt_msgbox_label")))
                labelFamily = QFontInfo(label->font()).family();
            if (!box->buttons().isEmpty())
                buttonFamily = QFontInfo(box->buttons().front()->font()).family();
            QTest::keyClick(box, Qt::Key_Return);
        });
        poll.start();
        // The call blocks until the poll lambda presses Return.
        showErrorBox(QStringLiteral("Ошибка ввода"));
        setFormFontFamily(savedFamily);
        const QString formFamily = QFontInfo(form.font()).family();
        QCOMPARE(formFamily, QStringLiteral("Liberation Mono")); // installed, not a substitute
        QCOMPARE(labelFamily, formFamily);
        QCOMPARE(buttonFamily, formFamily);
    }
};

QTEST_MAIN(TestDialogs)
#include "tst_dialogs.moc"
