// The instructions box: loading replaces the content; a file that cannot be
// opened raises "Cannot open file <path>" and leaves the content.
#include "labtest.h"
#include "toolkit/errors.h"
#include "toolkit/richedit.h"

#include <QScrollBar>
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

private:
    std::unique_ptr<labtest::ScopedLabFolder> folder_;
};

QTEST_MAIN(TestRichEdit)
#include "tst_richedit.moc"
