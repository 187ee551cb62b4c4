// Korvel's main window after its set-up: caption, places, tab order, fonts,
// the views of the question tab, Enter and Esc, the anchors and the close.
#include "korveltest.h"

#include "korvel/wraplabel.h"

#include "records/datafiles.h"
#include "toolkit/stringgrid.h"

#include <QListWidget>
#include <QPushButton>
#include <QTabBar>

using korveltest::Window;

// Each slot builds its own Window, so no state carries from one test to the next; the data slots
// feed one row at a time into the slot of the same name without the suffix.
class TestMainWindow : public QObject {
    Q_OBJECT

private slots:
    // Checks the window as it stands right after construction, before any click or key.
    void setUp()
    {
        Window w;
        QCOMPARE(w.form.windowTitle(), QStringLiteral("Для переподавателя"));
        QCOMPARE(w.form.pos(), QPoint(32, 112));
        QCOMPARE(w.form.size(), QSize(768, 316));
        // Unequal minimum and maximum sizes leave the window resizable, which
        // anchorsFollowTheWindow depends on.
        QVERIFY(w.form.minimumSize() != w.form.maximumSize());
        QCOMPARE(w.ui->PC1->geometry(), QRect(0, 0, 768, 316));
        QCOMPARE(w.ui->PC1->tabPosition(), QTabWidget::East);
        QCOMPARE(w.ui->PC1->tabText(0), QStringLiteral("Тестовые вопросы и ответы"));
        QCOMPARE(w.ui->PC1->tabText(1), QStringLiteral("Ход выполнения лабор.работ"));
        QCOMPARE(w.ui->PC1->activePageIndex(), 0);

        // Row 0 of SG1 holds the column captions, one per column, so this list has as many entries
        // as colCount below.
        const QStringList headers = korveltest::texts({"№ п/п", "Шифр", "Ф.И.О. студента", "отв", "Тестирование", "зад.1",
                                  "зад.2", "зад.3", "зад.4", "зад.5", "зад.6", "Вып. л.р."});
        QCOMPARE(w.ui->SG1->rowTexts(0), headers);
        QCOMPARE(w.ui->SG1->colCount(), 12);
        // The widths sum to 707 (43+58+171+...+85), which is less than SG1's width of 727 given in
        // places_data.
        QCOMPARE(w.ui->SG1->colWidths(), QStringLiteral("43,58,171,25,78,45,42,42,41,39,38,85"));
        QCOMPARE(w.ui->SG1->rowHeightAt(1), 24);

        // Edit1 is a list of file names; row 0 is current, and row 1 is the file that
        // enterOpensAndEscapeCloses uses to detect an unwanted open.
        QCOMPARE(w.ui->Edit1->currentRow(), 0);
        QCOMPARE(w.ui->Edit1->currentItem()->text(), QStringLiteral("Qest.txt"));
        QCOMPARE(w.ui->Edit1->item(1)->text(), QStringLiteral("Qest1.txt"));

        // The file-choice view: only the list and the open button.
        QStringList visible;
        // Only direct children of TS1 are checked, and isVisibleTo judges each one relative to
        // TS1, so the check does not need the form to be on screen.
        for (QWidget *c : w.ui->TS1->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
            if (c->isVisibleTo(w.ui->TS1))
                visible << c->objectName();
        // Sorting makes the comparison independent of the order in which the children were
        // created.
        visible.sort();
        QCOMPARE(visible, korveltest::texts({"BBOpenF", "Edit1"}));

        // Selecting TS1 from code ran no PC1Change: the journal is neither open nor made.
        QVERIFY(!w.form.StudFile.isOpen());
        QVERIFY(!w.form.QuestFile.isOpen());
        // No Students.DAT on disk shows that building the window did not create the journal.
        QVERIFY(!QFile::exists(w.file(QStringLiteral("Students.DAT"))));
        QVERIFY(!w.form.QuestFileOpen && !w.form.FNewQuestion && !w.form.FNewStudent);
    }

    // One row per widget: object name, geometry in its parent's coordinates, and the caption,
    // which is checked only for push buttons.
    void places_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QRect>("place");
        QTest::addColumn<QString>("text");
        QTest::newRow("Edit1") << "Edit1" << QRect(218, 4, 121, 31) << "";
        QTest::newRow("BBOpenF") << "BBOpenF" << QRect(374, 6, 125, 25) << "Открыть файл";
        QTest::newRow("SpinEdit1") << "SpinEdit1" << QRect(74, 6, 39, 22) << "";
        QTest::newRow("EQ") << "EQ" << QRect(-1, 40, 734, 21) << "";
        QTest::newRow("EA1") << "EA1" << QRect(1, 84, 733, 21) << "";
        QTest::newRow("EA2") << "EA2" << QRect(1, 109, 733, 21) << "";
        QTest::newRow("EA3") << "EA3" << QRect(1, 135, 733, 21) << "";
        QTest::newRow("EA4") << "EA4" << QRect(1, 160, 733, 21) << "";
        QTest::newRow("SpinEdit2") << "SpinEdit2" << QRect(120, 198, 39, 22) << "";
        QTest::newRow("btnNew") << "btnNew" << QRect(182, 196, 119, 25) << "Новая запись";
        QTest::newRow("btnInsert") << "btnInsert" << QRect(308, 198, 129, 25) << "Вставить";
        QTest::newRow("btnUpdate") << "btnUpdate" << QRect(448, 198, 115, 25) << "Записать";
        QTest::newRow("btnDelete") << "btnDelete" << QRect(582, 202, 141, 25) << "Удалить";
        // The four move buttons lie at y 314 and below, past the 316 px window height, so they
        // start out of view; anchorsFollowTheWindow relies on this.
        QTest::newRow("btnFirst") << "btnFirst" << QRect(406, 314, 97, 25) << "В начало";
        QTest::newRow("btnPrev") << "btnPrev" << QRect(404, 348, 93, 25) << "Предыдущая";
        QTest::newRow("btnNext") << "btnNext" << QRect(408, 382, 93, 25) << "Следующая";
        QTest::newRow("btnLast") << "btnLast" << QRect(408, 430, 93, 25) << "В конец";
        QTest::newRow("BBCloseF") << "BBCloseF" << QRect(609, 268, 117, 25) << "Закрыть файл";
        QTest::newRow("SG1") << "SG1" << QRect(2, 6, 727, 265) << "";
        QTest::newRow("btnNew1") << "btnNew1" << QRect(6, 278, 119, 25) << "Новая запись";
        QTest::newRow("btnUpdate1") << "btnUpdate1" << QRect(136, 278, 115, 25) << "Записать";
        QTest::newRow("btnDelete1") << "btnDelete1" << QRect(262, 278, 99, 25) << "Удалить";
        QTest::newRow("Button1") << "Button1" << QRect(608, 276, 123, 25) << "Печать ";
    }
    void places()
    {
        QFETCH(QString, name);
        QFETCH(QRect, place);
        QFETCH(QString, text);
        Window w;
        // findChild searches recursively by objectName; QVERIFY fails the row cleanly when the
        // name is missing, instead of dereferencing null.
        QWidget *c = w.form.findChild<QWidget *>(name);
        QVERIFY(c);
        QCOMPARE(c->geometry(), place);
        if (auto *b = qobject_cast<QPushButton *>(c)) {
            QCOMPARE(b->text(), text);
            // The caption with its glyph fits inside the button's frame.
            const int glyph = b->icon().isNull() ? 0 : b->iconSize().width() + 4;
            // The '&' is removed because it marks a mnemonic and takes no width when drawn; the
            // final 4 px is a margin, so "Удалить" needs its text advance plus 4 to fit in 141.
            const int needed = QFontMetrics(b->font()).horizontalAdvance(QString(text).remove(QLatin1Char('&'))) + glyph + 4;
            // On failure, the message shows the width that was needed.
            QVERIFY2(needed <= b->width(), qPrintable(QString::number(needed)));
        }
    }

    // Only positions are fixed here, because label sizes follow the font.
    void labels_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QPoint>("place");
        QTest::addColumn<QString>("text");
        QTest::newRow("Label1") << "Label1" << QPoint(6, 10) << "Вопрос №";
        QTest::newRow("Label2") << "Label2" << QPoint(4, 68) << "Ответы:";
        QTest::newRow("Label3") << "Label3" << QPoint(6, 86) << "1)  2)  3)  4)";
        QTest::newRow("Label4") << "Label4" << QPoint(16, 204) << "Правильный ответ:";
    }
    void labels()
    {
        QFETCH(QString, name);
        QFETCH(QPoint, place);
        QFETCH(QString, text);
        Window w;
        auto *l = w.form.findChild<QLabel *>(name);
        QCOMPARE(l->pos(), place);
        QCOMPARE(l->text(), text);
        QCOMPARE(l->font().family(), QStringLiteral("Liberation Sans"));
        QCOMPARE(l->font().pixelSize(), 11);
    }

    // "1)  2)  3)  4)" does not fit Label3's width, so it wraps at each space; the double spaces
    // yield the empty lines between items, seven lines in all.
    void narrowLabelStandsAsOneItemALine()
    {
        Window w;
        auto *l = w.form.findChild<korvel::TWrapLabel *>(QStringLiteral("Label3"));
        QCOMPARE(l->wrappedLines(), korveltest::texts({"1)", "", "2)", "", "3)", "", "4)"}));
        // Each item comes beside its answer box.
        const int line = QFontMetrics(l->font()).height();
        const QList<QLineEdit *> boxes{w.ui->EA1, w.ui->EA2, w.ui->EA3, w.ui->EA4};
        for (int i = 0; i < 4; ++i) {
            const int y = l->y() + 2 * i * line;
            // An item may begin up to 4 px above its box's top but must begin before the box's
            // bottom.
            QVERIFY(y >= boxes[i]->y() - 4 && y < boxes[i]->geometry().bottom());
        }
    }

    void fileNameLabel()
    {
        Window w;
        QCOMPARE(w.ui->Label5->font().pixelSize(), 16);
        QVERIFY(w.ui->Label5->font().bold());
        // QRect::right() is inclusive, hence the +1; 729 is also SG1's right edge (2 + 727).
        QCOMPARE(w.ui->Label5->geometry().right() + 1, 729);
        QCOMPARE(w.ui->Label5->y(), 8);
        // Tested with & because the alignment may also carry vertical flags.
        QVERIFY(w.ui->Label5->alignment() & Qt::AlignRight);
    }

    void tabsFitTheirSide()
    {
        Window w;
        // The tab bar's rectangles are only laid out reliably once the window has been exposed.
        QVERIFY(QTest::qWaitForWindowExposed(&w.form));
        auto *bar = w.ui->PC1->findChild<QTabBar *>();
        // If the second East-side tab ends inside PC1's height, both tabs fit the 316 px side.
        QVERIFY(bar->tabRect(1).bottom() < w.ui->PC1->height());
        const QFontMetrics fm(bar->font());
        for (int i = 0; i < 2; ++i)
            QVERIFY(bar->tabRect(i).height() >= fm.horizontalAdvance(bar->tabText(i)));
    }

    void tabOrder()
    {
        Window w;
        const QStringList order = korveltest::texts({"BBOpenF", "BBCloseF", "EQ", "EA1", "EA2", "EA3", "EA4", "SpinEdit1", "SpinEdit2",
                                "btnNew", "btnInsert", "btnUpdate", "btnFirst", "btnPrev", "btnNext", "btnLast",
                                "btnDelete", "Edit1", "SG1", "btnNew1", "btnUpdate1", "btnDelete1", "Button1"});
        QStringList seen;
        QWidget *start = w.ui->BBOpenF;
        QWidget *c = start;
        // The focus chain is circular and includes unlisted widgets, such as inner editors, which
        // are skipped; seen keeps only the first visit of each listed name.
        do {
            if (order.contains(c->objectName()) && !seen.contains(c->objectName()))
                seen << c->objectName();
            c = c->nextInFocusChain();
        } while (c != start);
        // An equal list proves both that every listed widget is in the chain and that they appear
        // in this relative order.
        QCOMPARE(seen, order);
    }

    void enterOpensAndEscapeCloses()
    {
        Window w;
        // Key clicks reach the focused widget only when the window is active.
        QVERIFY(w.active());
        w.ui->Edit1->setFocus();
        // Return on the list opens the current row's file, Qest.txt, creating it if it does not
        // exist.
        QTest::keyClick(w.ui->Edit1, Qt::Key_Return);
        QVERIFY(w.form.QuestFileOpen);
        QVERIFY(w.ui->EQ->isVisible());
        QVERIFY(QFile::exists(w.file(QStringLiteral("Qest.txt"))));

        // Enter on another button presses that button, not the open.
        w.ui->btnNew->setFocus();
        QTest::keyClick(w.ui->btnNew, Qt::Key_Return);
        QVERIFY(w.form.FNewQuestion);
        // After "new", btnNew is disabled until the new question is saved or dropped.
        QVERIFY(!w.ui->btnNew->isEnabled());

        // Esc from a box of the editor closes the file.
        w.ui->EA2->setFocus();
        QTest::keyClick(w.ui->EA2, Qt::Key_Escape);
        QVERIFY(!w.form.QuestFileOpen);
        QVERIFY(w.ui->BBOpenF->isVisible());
        QVERIFY(!w.form.QuestFile.isOpen());

        // In the file-choice view Esc does nothing; on the journal tab Enter opens nothing.
        w.ui->Edit1->setCurrentRow(1);
        w.ui->Edit1->setFocus();
        QTest::keyClick(w.ui->Edit1, Qt::Key_Escape);
        QVERIFY(w.ui->BBOpenF->isVisible());
        w.selectTab(1);
        QTest::keyClick(w.ui->SG1, Qt::Key_Return);
        // Qest1.txt still missing shows that Return on SG1 did not open the selected file.
        QVERIFY(!QFile::exists(w.file(QStringLiteral("Qest1.txt"))));
    }

    void anchorsFollowTheWindow()
    {
        Window w;
        // The window grows by 100 px in width and 50 px in height; SG1 grows by the same amounts,
        // and each bottom button moves right by 100 and down by 50.
        w.form.resize(868, 366);
        QCOMPARE(w.ui->PC1->geometry(), QRect(0, 0, 868, 366));
        QCOMPARE(w.ui->SG1->geometry(), QRect(2, 6, 827, 315));
        QCOMPARE(w.ui->btnNew1->pos(), QPoint(106, 328));
        QCOMPARE(w.ui->btnUpdate1->pos(), QPoint(236, 328));
        QCOMPARE(w.ui->btnDelete1->pos(), QPoint(362, 328));
        QCOMPARE(w.ui->Button1->pos(), QPoint(708, 326));
        // The question tab does not move: a taller window shows the moves' buttons.
        QCOMPARE(w.ui->btnFirst->pos(), QPoint(406, 314));
    }

    void close_data()
    {
        QTest::addColumn<bool>("openQuestions");
        QTest::addColumn<int>("tab");
        QTest::newRow("nothing open, question tab") << false << 0;
        QTest::newRow("question file open, journal tab") << true << 1;
        QTest::newRow("question file open, question tab") << true << 0;
    }
    void close()
    {
        QFETCH(bool, openQuestions);
        QFETCH(int, tab);
        Window w;
        // Opens the current row, Qest.txt, before the tab is selected.
        if (openQuestions)
            w.ui->BBOpenF->click();
        w.selectTab(tab);
        // close() returns true only when the close is accepted.
        QVERIFY(w.form.close());
        QVERIFY(w.dialogs.requests.isEmpty());
        QVERIFY(!w.form.QuestFile.isOpen());
        QVERIFY(!w.form.StudFile.isOpen());
    }

    // The journal could not be opened on entering the tab: the close fails with
    // I/O error 103 and the window stays; from the question tab it closes.
    void closeFailsWhileTheJournalIsNotOpen()
    {
        Window w;
        // A folder named Students.DAT takes the journal's name, so the journal cannot be opened as
        // a file; mkdir also fails if the entry already exists.
        QVERIFY(QDir().mkdir(QStringLiteral("Students.DAT")));
        w.ui->BBOpenF->click();
        w.selectTab(1);
        // The single box comes from the failed open when the journal tab was entered.
        QCOMPARE(w.dialogs.requests.size(), 1);
        QVERIFY(!w.form.StudFile.isOpen());
        // Cleared so that the next check sees only what close() reports.
        w.dialogs.requests.clear();
        QVERIFY(!w.form.close());
        QCOMPARE(w.dialogs.texts(), QStringList{QStringLiteral("I/O error 103.")});
        QVERIFY(w.form.isVisible());
        // The question file was closed by the first try; a second try does not fail on it.
        w.dialogs.requests.clear();
        // The second refusal reports the same single error, so the question file causes no further
        // message.
        QVERIFY(!w.form.close());
        QCOMPARE(w.dialogs.texts(), QStringList{QStringLiteral("I/O error 103.")});
        // Back on the question tab, the closed journal no longer blocks the close.
        w.selectTab(0);
        w.dialogs.requests.clear();
        QVERIFY(w.form.close());
        QVERIFY(w.dialogs.requests.isEmpty());
    }
};

KORVEL_TEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
