// The page book: pages selected by caption, in the order of the form.
#include "toolkit/errors.h"
#include "toolkit/notebook.h"

#include <QtTest>

using toolkit::TNotebook;

class TestNotebook : public QObject {
    Q_OBJECT

private slots:
    // Gives every test a fresh book with five captioned pages. Caption "1" comes after "1_1" so
    // that a lookup matching by prefix would stop at the wrong page, and page 3 ("2") is left
    // current so each test starts from a known page.
    void init()
    {
        book_ = std::make_unique<TNotebook>();
        for (const char *caption : {"1_1", "1", "1_2", "2", "3"}) {
            auto *page = new QWidget;
            page->setProperty("caption", QString::fromLatin1(caption));
            book_->addWidget(page);
        }
        book_->setCurrentIndex(3);
    }
    // Dropping the book after each test keeps one test's page changes from reaching the next.
    void cleanup() { book_.reset(); }

    void selectsByCaption_data()
    {
        QTest::addColumn<QString>("caption");
        QTest::addColumn<int>("index");
        QTest::newRow("first page") << "1_1" << 0;
        // "1" is also the start of "1_1" at index 0; expecting index 1 shows that the match is
        // exact.
        QTest::newRow("a prefix of another caption") << "1" << 1;
        QTest::newRow("middle page") << "1_2" << 2;
        QTest::newRow("the page already shown") << "2" << 3;
        QTest::newRow("last page") << "3" << 4;
    }
    void selectsByCaption()
    {
        QFETCH(QString, caption);
        QFETCH(int, index);
        book_->setActivePage(caption);
        QCOMPARE(book_->currentIndex(), index);
        QCOMPARE(book_->activePage(), caption);
        // pageByCaption must give the same widget that the index points to, not just some page
        // with a matching caption.
        QCOMPARE(book_->pageByCaption(caption), book_->widget(index));
    }

    void unknownCaptionIsRefusedAndKeepsThePage_data()
    {
        QTest::addColumn<QString>("caption");
        QTest::newRow("no such page") << "4";
        QTest::newRow("empty") << "";
        // The trailing blank shows that captions are compared without trimming.
        QTest::newRow("a caption with a trailing blank") << "1_1 ";
    }
    void unknownCaptionIsRefusedAndKeepsThePage()
    {
        QFETCH(QString, caption);
        QVERIFY_THROWS_EXCEPTION(toolkit::EControlError, book_->setActivePage(caption));
        // The page made current in init stays shown after the refusal.
        QCOMPARE(book_->activePage(), QStringLiteral("2"));
    }

    void captionsInFormOrder()
    {
        // Captions come back in the order the pages were added.
        QCOMPARE(book_->pageCaptions(), QStringLiteral("1_1 1 1_2 2 3").split(QLatin1Char(' ')));
        // A book with no pages reports an empty caption instead of failing.
        QCOMPARE(TNotebook().activePage(), QString());
    }

private:
    std::unique_ptr<TNotebook> book_;
};

QTEST_MAIN(TestNotebook)
#include "tst_notebook.moc"
