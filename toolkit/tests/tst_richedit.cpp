// The instructions box: loading replaces the content; a file that cannot be
// opened raises "Cannot open file <path>" and leaves the content; a document
// opens at its first line, also when it was loaded while the box was hidden.
#include "labtest.h"
#include "shownlines.h"
#include "toolkit/errors.h"
#include "toolkit/richedit.h"

#include <QAbstractTextDocumentLayout>
#include <QImage>
#include <QScrollBar>
#include <QTextBlock>
#include <QtTest>

using toolkit::TRichEdit;

class TestRichEdit : public QObject {
    Q_OBJECT

private slots:
    void init() { folder_ = std::make_unique<labtest::ScopedLabFolder>(); }
    void cleanup() { folder_.reset(); }

    void loadingReplacesTheContent()
    {
        QVERIFY(labtest::writeBytes(folder_->file(QStringLiteral("a.rtf")),
                                    "{\\rtf1\\ansi\\ansicpg1251 \\'cf\\'e5\\'f0\\'e2\\'fb\\'e9\\par second\\par}"));
        QVERIFY(labtest::writeBytes(folder_->file(QStringLiteral("b.rtf")), "{\\rtf1 \\u1042?\\u1090?\\u1086?\\u1088?}"));
        TRichEdit edit;
        edit.setPlainText(QStringLiteral("old"));
        edit.loadFromFile(folder_->file(QStringLiteral("a.rtf")));
        QCOMPARE(edit.text(), QStringLiteral("Первый\nsecond"));
        edit.loadFromFile(folder_->file(QStringLiteral("b.rtf")));
        QCOMPARE(edit.text(), QStringLiteral("Втор"));
    }

    void unopenableFileKeepsTheContent_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("missing") << "1.rtf";
        QTest::newRow("a folder") << "folder.rtf";
    }
    void unopenableFileKeepsTheContent()
    {
        QFETCH(QString, name);
        QDir().mkdir(QStringLiteral("folder.rtf"));
        TRichEdit edit;
        edit.setPlainText(QStringLiteral("kept"));
        const QString path = folder_->file(name);
        try {
            edit.loadFromFile(path);
            QFAIL("no error raised");
        } catch (const toolkit::EFOpenError &e) {
            QCOMPARE(e.message(), QStringLiteral("Cannot open file %1").arg(path));
        }
        QCOMPARE(edit.text(), QStringLiteral("kept"));
    }

    void readOnlyWithVerticalScrollBar()
    {
        TRichEdit edit;
        edit.resize(300, 100);
        edit.show();
        QVERIFY(QTest::qWaitForWindowExposed(&edit));
        QVERIFY(edit.verticalScrollBar()->isVisible()); // also with nothing to scroll
        edit.setFocus();
        QTest::keyClicks(&edit, QStringLiteral("typed"));
        QCOMPARE(edit.text(), QString());
    }

    // The student opens the instructions where they begin: the first line at
    // the top of the box, the scroll bar at the top, however the box was
    // scrolled and whether it was shown or hidden when the document came.
    void opensAtTheFirstLine_data()
    {
        QTest::addColumn<bool>("hiddenWhileLoading");
        QTest::addColumn<bool>("scrolledToTheEndBefore");
        QTest::newRow("loaded while hidden") << true << false;
        QTest::newRow("reloaded while hidden, scrolled to the end before") << true << true;
        QTest::newRow("reloaded while shown, scrolled to the end before") << false << true;
    }
    void opensAtTheFirstLine()
    {
        QFETCH(bool, hiddenWhileLoading);
        QFETCH(bool, scrolledToTheEndBefore);
        QByteArray rtf = "{\\rtf1\\ansi\\ansicpg1251 {\\b\\fs40 \\'cd\\'e0\\'f7\\'e0\\'eb\\'ee}\\par ";
        for (int i = 1; i <= 300; ++i)
            rtf += "Line " + QByteArray::number(i) + " of the instructions, long enough to wrap in a narrow box.\\par ";
        rtf += "}";
        const QString path = folder_->file(QStringLiteral("1.rtf"));
        QVERIFY(labtest::writeBytes(path, rtf));

        // As on the bench: the box fills a group that is closed, and gets its
        // size only when the group opens.
        QWidget window;
        window.resize(320, 240);
        QWidget *group = new QWidget(&window);
        TRichEdit *edit = new TRichEdit(group);
        if (scrolledToTheEndBefore) {
            group->setGeometry(0, 0, 320, 240);
            edit->setGeometry(0, 0, 320, 240);
        } else {
            group->hide();
        }
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        if (scrolledToTheEndBefore) {
            edit->loadFromFile(path);
            edit->moveCursor(QTextCursor::End);
            edit->verticalScrollBar()->setValue(edit->verticalScrollBar()->maximum());
            QTRY_VERIFY(edit->verticalScrollBar()->value() > 0);
            if (hiddenWhileLoading)
                group->hide();
        }
        edit->loadFromFile(path);
        if (group->isHidden()) {
            group->setGeometry(0, 0, 320, 240);
            edit->setGeometry(0, 0, 320, 240);
            group->show();
        }

        QTRY_VERIFY(edit->verticalScrollBar()->maximum() > 0); // laid out: several pages
        QTRY_COMPARE(edit->verticalScrollBar()->value(), 0);
        QCOMPARE(edit->textCursor().position(), 0);
        const QRect start = edit->cursorRect(QTextCursor(edit->document()));
        QVERIFY2(edit->viewport()->rect().contains(start), qPrintable(QStringLiteral("start at %1,%2")
                                                                       .arg(start.x()).arg(start.y())));
        QVERIFY(start.top() < 20);
        QCOMPARE(edit->document()->firstBlock().text(), QStringLiteral("Начало"));
        // The first line is drawn at the top: dark pixels of the heading in the
        // upper 40 pixels of the box.
        const int dark = labtest::darkPixelsAtTop(edit->viewport()->grab().toImage(), 40);
        QVERIFY2(dark > 50, qPrintable(QStringLiteral("%1 dark pixels at the top").arg(dark)));
    }

    // A long document loaded into a box on the screen shows its start at
    // once and is laid out whole between events, the window answering
    // meanwhile: the scroll bar grows while the first line stays at the top.
    void longDocumentIsLaidOutBetweenEvents()
    {
        QByteArray rtf = "{\\rtf1\\ansi\\ansicpg1251 {\\b\\fs40 \\'cd\\'e0\\'f7\\'e0\\'eb\\'ee}\\par ";
        for (int i = 1; i <= 20000; ++i)
            rtf += "Paragraph " + QByteArray::number(i) + " of a long document, long enough to wrap in the box.\\par ";
        rtf += "}";
        const QString path = folder_->file(QStringLiteral("1.rtf"));
        QVERIFY(labtest::writeBytes(path, rtf));
        TRichEdit edit;
        edit.resize(565, 495);
        edit.show();
        QVERIFY(QTest::qWaitForWindowExposed(&edit));

        edit.loadFromFile(path);
        const int atOnce = edit.verticalScrollBar()->maximum();
        QTRY_VERIFY(edit.verticalScrollBar()->maximum() > atOnce);
        QCOMPARE(edit.verticalScrollBar()->value(), 0);
        QCOMPARE(edit.document()->firstBlock().text(), QStringLiteral("Начало"));
        const int dark = labtest::darkPixelsAtTop(edit.viewport()->grab().toImage(), 40);
        QVERIFY2(dark > 50, qPrintable(QStringLiteral("%1 dark pixels at the top").arg(dark)));
        // And the whole of it, to the last paragraph.
        const QTextBlock last = edit.document()->lastBlock();
        QCOMPARE(last.text(), QStringLiteral("Paragraph 20000 of a long document, long enough to wrap in the box."));
        const int bottom = int(edit.document()->documentLayout()->blockBoundingRect(last).bottom());
        QTRY_VERIFY(edit.verticalScrollBar()->maximum() + edit.viewport()->height() >= bottom);
    }

private:
    std::unique_ptr<labtest::ScopedLabFolder> folder_;
};

QTEST_MAIN(TestRichEdit)
#include "tst_richedit.moc"
