// The message boxes, the default error box and the user-event boundary.
#include "dialogrecorder.h"
#include "records/ioerror.h"
#include "toolkit/convert.h"
#include "toolkit/errors.h"
#include "toolkit/guarded.h"

#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

using namespace toolkit;

class TestDialogs : public QObject {
    Q_OBJECT

private slots:
    void captionIsTheExecutableName()
    {
        // The test executable is "toolkit_tst_dialogs": first character kept, the rest lower case.
        QCOMPARE(applicationTitle(), QStringLiteral("toolkit_tst_dialogs"));
    }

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
        QTest::newRow("cyrillic") << "Ошибка" << "Ошибка.";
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
        labtest::DialogRecorder dialogs;
        int steps = 0;
        guarded([&] { ++steps; throw records::EInOutError(2); });
        guarded([&] { ++steps; StrToInt(QStringLiteral("12a")); ++steps; });
        guarded([&] { ++steps; throw EFOpenError::cannotOpen(QStringLiteral("/lab/1.rtf")); });
        guarded([&] { ++steps; });
        QCOMPARE(steps, 4);
        QCOMPARE(dialogs.texts(), (QStringList{QStringLiteral("File not found."),
                                               QStringLiteral("'12a' is not a valid integer value."),
                                               QStringLiteral("Cannot open file /lab/1.rtf.")}));
        for (const auto &r : dialogs.requests) {
            QCOMPARE(r.kind, DialogKind::Error);
            QCOMPARE(r.caption, applicationTitle());
            QCOMPARE(r.buttons, QList<DialogButton>{DialogButton::Ok});
        }
    }

    void confirmationRequest()
    {
        labtest::DialogRecorder dialogs;
        dialogs.answers.enqueue(DialogButton::No);
        QCOMPARE(confirm(QStringLiteral("Удалить?")), DialogButton::No);
        QCOMPARE(dialogs.requests.size(), 1);
        QCOMPARE(dialogs.requests[0].caption, QStringLiteral("Confirm"));
        QCOMPARE(dialogs.requests[0].kind, DialogKind::Confirmation);
        QCOMPARE(dialogs.requests[0].buttons, (QList<DialogButton>{DialogButton::Yes, DialogButton::No}));
    }

    // The real box: Enter answers Yes, Esc answers No, closing gives Cancel.
    void realConfirmationBox_data()
    {
        QTest::addColumn<int>("action");
        QTest::addColumn<DialogButton>("answer");
        QTest::newRow("enter") << 0 << DialogButton::Yes;
        QTest::newRow("escape") << 1 << DialogButton::No;
        QTest::newRow("closed") << 2 << DialogButton::Cancel;
    }
    void realConfirmationBox()
    {
        QFETCH(int, action);
        QFETCH(DialogButton, answer);
        QString seenText, seenCaption, seenYes;
        QTimer poll;
        poll.setInterval(10);
        connect(&poll, &QTimer::timeout, this, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box)
                return;
            poll.stop();
            seenText = box->text();
            seenCaption = box->windowTitle();
            seenYes = box->defaultButton() ? box->defaultButton()->text() : QString();
            if (action == 0)
                QTest::keyClick(box, Qt::Key_Return);
            else if (action == 1)
                QTest::keyClick(box, Qt::Key_Escape);
            else
                box->close();
        });
        poll.start();
        QCOMPARE(confirm(QStringLiteral("Вы уверены?")), answer);
        QCOMPARE(seenText, QStringLiteral("Вы уверены?"));
        QCOMPARE(seenCaption, QStringLiteral("Confirm"));
        QCOMPARE(seenYes, QStringLiteral("&Yes"));
    }
};

QTEST_MAIN(TestDialogs)
#include "tst_dialogs.moc"
