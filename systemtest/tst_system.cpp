// The whole road of the lab in real windows: both real executables on a private
// X server (Xvfb, no window manager), driven from outside as a user drives them,
// with the mouse and the keys (xdotool), real message boxes answered with Enter
// and Esc, and one fresh lab folder that only the programs write:
//
//   1. Korvel: a wrong code and the close of the password window: exit code 0,
//      nothing created.
//   2. Korvel: the code; "Qest.txt" created, five questions typed in, one
//      inserted, one deleted; "Qest1.txt" likewise; the window closed.
//   3. Zentrav: title, registration of a new student, the theory page in the
//      real browser engine, the admission test passed, the six measurements of
//      the methodical instructions one after the other, the completion box,
//      "Печать" with no printer and its error box, "Выход".
//   4. Zentrav again with the same code: found, not appended; a test failed on
//      purpose ends the program with "незачeт" in the journal.
//   5. Korvel: the journal tab shows the student's row; a mark edited and
//      written; "Печать " to the PDF printer of a private CUPS server.
//
// After each step the files' bytes are compared whole with records built by
// records/ the way the programs build them. Every page and every dialog is
// kept as a screenshot under $LAB_BINARY_DIR/screenshots/system, each checked
// not to be blank, and every box to stand over its program's window; a run
// fills a private folder that takes that place at its end, so that two runs at
// once share no folder. Click points come from the control places in the forms.
// Each wait is on a condition (a window by its title, a change on the screen, a
// screen that stands still, a file's bytes, what a program says, a process's
// exit), polled in a bounded loop.
#include "privatecups.h"
#include "screenshots.h"
#include "uiplaces.h"
#include "xsession.h"

#include "records/records.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <cstring>
#include <memory>
#include <vector>

using records::TQuestionRec;
using records::TStudentRec;
using labtest::waitUntil;

namespace {

const QString kZentravTitle = QStringLiteral("^ЭКУ \"Параметры операционных усилителей\"$");
const QString kZentravBox = QStringLiteral("^zentrav$");
const QString kKorvelPassword = QStringLiteral("^Ввод пароля$");
const QString kKorvelTitle = QStringLiteral("^Для переподавателя$");
const QString kKorvelBox = QStringLiteral("^korvel$");
const QString kConfirm = QStringLiteral("^Confirm$");

const QString kStudentName = QStringLiteral("Соколова Анна Юрьевна");
const QString kStudentCode = QStringLiteral("40517");

// The bench group opens below its header in the side bar (toolkit's default
// header height, unless the form sets its own).
constexpr int kOutlookHeader = 22;
// Korvel's pages lie inside the page control's frame.
const QPoint kTabPageInset(2, 2);

QByteArray bytesOf(const void *p, std::size_t n)
{
    return QByteArray(static_cast<const char *>(p), qsizetype(n));
}

template <typename Rec>
QByteArray bytesOf(const std::vector<Rec> &recs)
{
    return recs.empty() ? QByteArray() : bytesOf(recs.data(), recs.size() * sizeof(Rec));
}

QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The texts of a question that the teacher types: the file, its place in the
// order of typing, and so the record, are seen in every field.
struct Question {
    int number;
    int right;
    QString text;
    QString answers[4];
};

Question question(const QString &file, int k, int right)
{
    Question q;
    q.number = k;
    q.right = right;
    q.text = QStringLiteral("%1, вопрос %2: что измеряют на стенде?").arg(file).arg(k);
    for (int a = 0; a < 4; ++a)
        q.answers[a] = QStringLiteral("%1/%2: ответ %3").arg(file).arg(k).arg(a + 1);
    return q;
}

} // namespace

class TestSystem : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void cleanupTestCase();

    void korvelRefusesAWrongCode();
    void korvelWritesTheQuestionFiles();
    void zentravPassesAndMeasuresAll();
    void zentravFindsTheStudentAndFailsTheTest();
    void korvelShowsEditsAndPrintsTheJournal();

private:
    // The programs, in the lab folder, on the private display; with the
    // private print server's printer, or with no printer at all.
    QProcess *start(const QString &program, const QString &log, bool printer = true);
    bool finished(QProcess *p);
    // What a program has written to its standard output and error so far.
    QByteArray said(const QProcess *p) const;

    QString lab(const QString &name) const { return lab_.filePath(name); }
    QPoint at(const systemtest::UiPlaces &form, const QString &control, QPoint origin) const;

    // A screenshot of a part of the screen (the whole screen when empty), kept
    // under a running number; false when it is blank.
    bool shot(const QString &name, const QRect &area = QRect());
    bool shotWindow(const QString &name, unsigned long window);
    // Waits until `area` differs from `before` in at least `share` of its pixels.
    bool waitForChange(const QRect &area, const QImage &before, double share = 0.01);
    // Waits until `area` stands still (labtest::Stillness).
    bool waitForStill(const QRect &area);
    // Presses a key in a message box and waits until the box is gone.
    bool answer(unsigned long box, const QString &key);
    // The box lies wholly over the window it belongs to.
    bool over(unsigned long box, unsigned long window);

    // Korvel
    unsigned long korvelUnlocked(QProcess *korvel);
    bool korvelTypeQuestion(QPoint page, const Question &q);
    void korvelFormToQuestion(const Question &q);

    // Zentrav
    bool zentravToTheTest(QProcess *zentrav, const QString &prefix);
    bool waitForJournal(const std::vector<TStudentRec> &expected);

    labtest::XSession x_;
    QTemporaryDir cupsFolder_; // outlives the server that works in it
    labtest::PrivateCups cups_;
    QTemporaryDir lab_;
    QTemporaryDir home_;
    std::unique_ptr<labtest::ScreenshotFolder> shotFolder_;
    QString shots_; // this run's private folder of screenshots
    int shotNo_ = 0;
    bool broken_ = false;
    std::vector<std::unique_ptr<QProcess>> programs_;

    systemtest::UiPlaces zForm_, zBench_, zColumn_, kForm_, kSplash_;

    // What the files should hold, built as the programs build them.
    std::vector<TQuestionRec> qest_, qest1_;
    TQuestionRec korvelQuestRec_{}; // Korvel's one-record buffer of the question editor
    TStudentRec student_{};         // the student's record
};

void TestSystem::initTestCase()
{
    for (const char *tool : {"Xvfb", "xdotool", "setxkbmap", "cupsd", "lpadmin", "lpstat", "pdftoppm", "pdfinfo"})
        QVERIFY2(!QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty()
                     || QFile::exists(QStringLiteral("/usr/sbin/") + QString::fromLatin1(tool)),
                 qPrintable(QStringLiteral("%1 is not installed (./lab installs it)").arg(QString::fromLatin1(tool))));
    QVERIFY(lab_.isValid() && home_.isValid());

    shotFolder_ = std::make_unique<labtest::ScreenshotFolder>(
        qEnvironmentVariable("LAB_BINARY_DIR", QStringLiteral(LAB_BINARY_DIR)) + QStringLiteral("/screenshots/system"));
    QVERIFY(shotFolder_->isValid());
    shots_ = shotFolder_->path();

    QString error;
    const QString source = QStringLiteral(LAB_SOURCE_DIR);
    QVERIFY2(zForm_.load(source + QStringLiteral("/zentrav/form1.ui"), &error), qPrintable(error));
    QVERIFY2(zBench_.load(source + QStringLiteral("/zentrav/benchgroup.ui"), &error), qPrintable(error));
    QVERIFY2(zColumn_.load(source + QStringLiteral("/zentrav/benchcolumn.ui"), &error), qPrintable(error));
    QVERIFY2(kForm_.load(source + QStringLiteral("/korvel/form1.ui"), &error), qPrintable(error));
    QVERIFY2(kSplash_.load(source + QStringLiteral("/korvel/splashform.ui"), &error), qPrintable(error));

    // The fresh lab folder: the instructions and the theory page; the question
    // files and the journal are the programs' to make.
    for (const char *name : {"1.rtf", "1.htm"})
        QVERIFY(QFile::copy(source + QStringLiteral("/sample/") + QString::fromLatin1(name), lab(QString::fromLatin1(name))));

    QVERIFY2(x_.start(&error), qPrintable(error));
    QVERIFY(cupsFolder_.isValid());
    QVERIFY2(cups_.start(cupsFolder_.path(), &error),
             qPrintable(error));
    std::memset(&korvelQuestRec_, 0, sizeof korvelQuestRec_);
    std::memset(&student_, 0, sizeof student_);
}

void TestSystem::cleanup()
{
    if (QTest::currentTestFailed()) {
        broken_ = true;
        shot(QStringLiteral("failure_%1").arg(QString::fromLatin1(QTest::currentTestFunction())));
        // The print server's logs, for a print that did not arrive.
        const QDir logs(cupsFolder_.filePath(QStringLiteral("log")));
        for (const QString &log : logs.entryList(QDir::Files))
            QFile::copy(logs.filePath(log), shots_ + QStringLiteral("/cups_") + log);
    }
    for (auto &p : programs_) {
        if (p->state() != QProcess::NotRunning) {
            p->kill();
            p->waitForFinished(labtest::kWaitMs);
        }
    }
    programs_.clear();
}

void TestSystem::cleanupTestCase()
{
    cleanup();
    if (shotFolder_)
        QVERIFY(shotFolder_->publish());
}

QProcess *TestSystem::start(const QString &program, const QString &log, bool printer)
{
    auto p = std::make_unique<QProcess>();
    QProcessEnvironment env = x_.environment();
    // Korvel's access code setting and the printer choice come from a home of
    // the test's own: the code is the default one and no one else's printer is seen.
    env.insert(QStringLiteral("HOME"), home_.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home_.filePath(QStringLiteral("config")));
    if (printer) {
        env.insert(QStringLiteral("CUPS_SERVER"), cups_.server());
        env.insert(QStringLiteral("PRINTER"), cups_.queue());
    } else {
        env.insert(QStringLiteral("CUPS_SERVER"), QStringLiteral("127.0.0.1:9")); // a closed port: no printers
        env.remove(QStringLiteral("PRINTER"));
    }
    env.remove(QStringLiteral("LPDEST"));
    // Zentrav says when its theory page has loaded.
    env.insert(QStringLiteral("LAB_STARTUP_MARK"), QStringLiteral("stay"));
    // The lab's regional settings: the bench shows and reads numbers with a comma.
    env.insert(QStringLiteral("LC_NUMERIC"), QStringLiteral("ru_RU.UTF-8"));
    p->setProcessEnvironment(env);
    p->setWorkingDirectory(lab_.path());
    p->setProcessChannelMode(QProcess::MergedChannels);
    const QString logFile = shots_ + QLatin1Char('/') + log + QStringLiteral(".log");
    p->setStandardOutputFile(logFile, QIODevice::Append);
    // The log of a program's earlier run stays in front.
    p->setProperty("log", logFile);
    p->setProperty("logFrom", QFileInfo(logFile).size());
    p->start(program, {});
    p->waitForStarted(labtest::kWaitMs);
    programs_.push_back(std::move(p));
    return programs_.back().get();
}

bool TestSystem::finished(QProcess *p)
{
    return waitUntil([p] { return p->state() == QProcess::NotRunning; }) && p->exitStatus() == QProcess::NormalExit
           && p->exitCode() == 0;
}

QByteArray TestSystem::said(const QProcess *p) const
{
    return readFile(p->property("log").toString()).mid(p->property("logFrom").toLongLong());
}

QPoint TestSystem::at(const systemtest::UiPlaces &form, const QString &control, QPoint origin) const
{
    const QRect r = form.rect(control);
    return origin + r.center();
}

bool TestSystem::shot(const QString &name, const QRect &area)
{
    const QImage image = x_.grab(area);
    const QString file = QStringLiteral("%1/%2_%3.png").arg(shots_).arg(++shotNo_, 2, 10, QLatin1Char('0')).arg(name);
    image.save(file);
    const int colours = labtest::distinctColours(image);
    if (colours <= 50)
        qWarning("%s: only %d colours", qPrintable(file), colours);
    return !image.isNull() && colours > 50;
}

bool TestSystem::shotWindow(const QString &name, unsigned long window)
{
    const QRect g = x_.geometry(window);
    return !g.isEmpty() && shot(name, g);
}

bool TestSystem::waitForChange(const QRect &area, const QImage &before, double share)
{
    return waitUntil([&] { return labtest::changedShare(x_.grab(area), before) >= share; });
}

bool TestSystem::waitForStill(const QRect &area)
{
    labtest::Stillness stillness;
    return waitUntil([&] { return stillness.add(x_.grab(area)); });
}

bool TestSystem::over(unsigned long box, unsigned long window)
{
    const QRect b = x_.geometry(box), w = x_.geometry(window);
    if (!b.isEmpty() && w.contains(b))
        return true;
    qWarning("the box %s at %d,%d %dx%d, its window at %d,%d %dx%d", qPrintable(x_.title(box)), b.x(), b.y(), b.width(),
             b.height(), w.x(), w.y(), w.width(), w.height());
    return false;
}

bool TestSystem::answer(unsigned long box, const QString &key)
{
    x_.focus(box);
    x_.keys({key});
    return waitUntil([&] { return !x_.windows(QStringLiteral(".")).contains(box); });
}

// ---------------------------------------------------------------------------
// 1. Korvel without the code

void TestSystem::korvelRefusesAWrongCode()
{
    const QStringList before = QDir(lab_.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    QProcess *korvel = start(QStringLiteral(KORVEL_EXE), QStringLiteral("korvel"));
    const unsigned long splash = x_.waitForWindow(kKorvelPassword);
    QVERIFY(splash);
    const QRect g = x_.geometry(splash);
    const QRect edit = kSplash_.rect(QStringLiteral("Edit1")).translated(g.topLeft());
    QVERIFY(waitUntil([&] { return labtest::distinctColours(x_.grab(g)) > 50; }));
    QVERIFY(shotWindow(QStringLiteral("korvel_password"), splash));

    // The box has the focus with its placeholder selected: the first key replaces it.
    const QImage placeholder = x_.grab(edit);
    x_.type(QStringLiteral("1234"));
    QVERIFY(waitForChange(edit, placeholder));
    QVERIFY(shotWindow(QStringLiteral("korvel_password_wrong"), splash));

    QVERIFY(x_.requestClose(splash));
    QVERIFY(finished(korvel));
    QVERIFY(x_.windows(kKorvelTitle).isEmpty());
    QCOMPARE(QDir(lab_.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), before);
}

// ---------------------------------------------------------------------------
// 2. Korvel's question editor

unsigned long TestSystem::korvelUnlocked(QProcess *korvel)
{
    const unsigned long splash = x_.waitForWindow(kKorvelPassword);
    if (!splash)
        return 0;
    const QRect g = x_.geometry(splash);
    if (!waitUntil([&] { return labtest::distinctColours(x_.grab(g)) > 50; }))
        return 0;
    // No Enter: the window goes as soon as the box holds the code.
    x_.type(QStringLiteral("2847"));
    const unsigned long main = x_.waitForWindow(kKorvelTitle);
    if (!main || !x_.waitForNoWindow(kKorvelPassword) || korvel->state() != QProcess::Running)
        return 0;
    const QRect m = x_.geometry(main);
    return waitUntil([&] { return labtest::distinctColours(x_.grab(m)) > 50; }) ? main : 0;
}

void TestSystem::korvelFormToQuestion(const Question &q)
{
    korvelQuestRec_.Number = q.number;
    korvelQuestRec_.RightAnswer = q.right;
    korvelQuestRec_.Question.setText(q.text.toStdString());
    for (int a = 1; a <= 4; ++a)
        korvelQuestRec_.answer(a).setText(q.answers[a - 1].toStdString());
}

// "Новая запись", then the question, its four answers and the two numbers
// typed into the boxes one after the other in the tab order, Tab between them.
bool TestSystem::korvelTypeQuestion(QPoint page, const Question &q)
{
    x_.click(at(kForm_, QStringLiteral("btnNew"), page));
    x_.click(at(kForm_, QStringLiteral("EQ"), page));
    QStringList fields{q.text};
    for (const QString &a : q.answers)
        fields << a;
    fields << QString::number(q.number) << QString::number(q.right);
    x_.type(fields.join(QLatin1Char('\t')));
    return true;
}

void TestSystem::korvelWritesTheQuestionFiles()
{
    QVERIFY(!broken_);
    QProcess *korvel = start(QStringLiteral(KORVEL_EXE), QStringLiteral("korvel"));
    const unsigned long main = korvelUnlocked(korvel);
    QVERIFY(main);
    // Taller than designed, as the teacher makes it: the navigation buttons
    // lie below the page's lower edge at the designed size.
    const QRect last = kForm_.rect(QStringLiteral("btnLast"));
    x_.resize(main, QSize(x_.geometry(main).width(), last.bottom() + kTabPageInset.y() + 24));
    QRect g;
    QVERIFY(waitUntil([&] { return (g = x_.geometry(main)).height() > last.bottom(); }));
    const QPoint page = g.topLeft() + kTabPageInset;
    QVERIFY(waitUntil([&] {
        const QImage i = x_.grab(g);
        return labtest::distinctColours(i) > 50;
    }));
    QVERIFY(shotWindow(QStringLiteral("korvel_questions_choice"), main));

    struct FileRun {
        QString name;
        int row;   // in the list of files
        int right; // the right answer of each of its questions
        std::vector<TQuestionRec> *model;
    };
    for (const FileRun &run : {FileRun{QStringLiteral("Qest.txt"), 0, 1, &qest_}, FileRun{QStringLiteral("Qest1.txt"), 1, 2, &qest1_}}) {
        std::vector<TQuestionRec> &file = *run.model;
        const QString path = lab(run.name);
        const QString tag = run.row == 0 ? QStringLiteral("A") : QStringLiteral("B");
        const auto fileIs = [&] { return waitUntil([&] { return readFile(path) == bytesOf(file); }); };

        // The file chosen in the list and opened: a missing one is created empty.
        const QRect list = kForm_.rect(QStringLiteral("Edit1")).translated(page);
        const int itemHeight = kForm_.intProperty(QStringLiteral("Edit1"), QStringLiteral("itemHeight"), 13);
        const QImage choice = x_.grab(g);
        x_.click(QPoint(list.left() + 20, list.top() + 2 + itemHeight * run.row + itemHeight / 2));
        x_.click(at(kForm_, QStringLiteral("BBOpenF"), page));
        QVERIFY(waitUntil([&] { return QFileInfo::exists(path) && QFileInfo(path).size() == 0; }));
        QVERIFY(waitForChange(g, choice));
        QVERIFY(shotWindow(QStringLiteral("korvel_%1_opened").arg(tag), main));

        // Five questions, each appended by "Записать".
        for (int k = 1; k <= 5; ++k) {
            const Question q = question(tag, k, run.right);
            QVERIFY(korvelTypeQuestion(page, q));
            x_.click(at(kForm_, QStringLiteral("btnUpdate"), page));
            korvelFormToQuestion(q);
            file.push_back(korvelQuestRec_);
            QVERIFY2(fileIs(), qPrintable(QStringLiteral("%1 after question %2").arg(run.name).arg(k)));
        }
        QVERIFY(shotWindow(QStringLiteral("korvel_%1_five").arg(tag), main));

        // Record 2 shown ("В начало", "Следующая" twice), a new question inserted in front of it.
        QImage before = x_.grab(g);
        x_.click(at(kForm_, QStringLiteral("btnFirst"), page));
        x_.click(at(kForm_, QStringLiteral("btnNext"), page));
        x_.click(at(kForm_, QStringLiteral("btnNext"), page));
        QVERIFY(waitForChange(g, before));
        korvelQuestRec_ = file[2];
        const Question inserted = question(tag, 6, run.right);
        QVERIFY(korvelTypeQuestion(page, inserted));
        x_.click(at(kForm_, QStringLiteral("btnInsert"), page));
        korvelFormToQuestion(inserted);
        file.insert(file.begin() + 2, korvelQuestRec_);
        korvelQuestRec_ = file[2]; // read back and shown
        QVERIFY2(fileIs(), qPrintable(run.name + QStringLiteral(" after the insert")));
        QVERIFY(shotWindow(QStringLiteral("korvel_%1_inserted").arg(tag), main));

        // Record 4 shown; "Удалить": Esc answers No and nothing changes, Enter answers Yes.
        x_.click(at(kForm_, QStringLiteral("btnNext"), page));
        x_.click(at(kForm_, QStringLiteral("btnNext"), page));
        korvelQuestRec_ = file[4];
        x_.click(at(kForm_, QStringLiteral("btnDelete"), page));
        unsigned long confirm = x_.waitForWindow(kConfirm);
        QVERIFY(confirm);
        QVERIFY(over(confirm, main));
        QVERIFY(shotWindow(QStringLiteral("korvel_%1_confirm_delete").arg(tag), confirm));
        QVERIFY(answer(confirm, QStringLiteral("Escape")));
        QCOMPARE(readFile(path), bytesOf(file));
        x_.click(at(kForm_, QStringLiteral("btnDelete"), page));
        QVERIFY((confirm = x_.waitForWindow(kConfirm)) != 0);
        QVERIFY(over(confirm, main));
        QVERIFY(answer(confirm, QStringLiteral("Return")));
        file.erase(file.begin() + 4);
        korvelQuestRec_ = file[4]; // the record that followed, shown
        QVERIFY2(fileIs(), qPrintable(run.name + QStringLiteral(" after the delete")));
        QCOMPARE(file.size(), std::size_t(5));
        QVERIFY(shotWindow(QStringLiteral("korvel_%1_deleted").arg(tag), main));

        // "Закрыть файл": back to the list of files.
        before = x_.grab(g);
        x_.click(at(kForm_, QStringLiteral("BBCloseF"), page));
        QVERIFY(waitForChange(g, before));
    }

    QVERIFY(x_.requestClose(main));
    QVERIFY(finished(korvel));
    QCOMPARE(readFile(lab(QStringLiteral("Qest.txt"))), bytesOf(qest_));
    QCOMPARE(readFile(lab(QStringLiteral("Qest1.txt"))), bytesOf(qest1_));
    QVERIFY(!QFileInfo::exists(lab(QStringLiteral("Students.DAT"))));
}

// ---------------------------------------------------------------------------
// 3. and 4. Zentrav

bool TestSystem::waitForJournal(const std::vector<TStudentRec> &expected)
{
    const QString path = lab(QStringLiteral("Students.DAT"));
    const QByteArray want = bytesOf(expected);
    if (waitUntil([&] { return readFile(path) == want; }))
        return true;
    qWarning("journal: %s\n   want: %s", readFile(path).toHex(' ').constData(), want.toHex(' ').constData());
    return false;
}

// Title page, registration, theory page; leaves the test page shown.
bool TestSystem::zentravToTheTest(QProcess *zentrav, const QString &prefix)
{
    const unsigned long win = x_.waitForWindow(kZentravTitle);
    if (!win || zentrav->state() != QProcess::Running)
        return false;
    const QRect g = x_.geometry(win);
    const QPoint o = g.topLeft();
    if (!waitUntil([&] { return labtest::distinctColours(x_.grab(g)) > 1000; }) || !shot(prefix + QStringLiteral("title"), g))
        return false;

    QImage before = x_.grab(g);
    x_.click(at(zForm_, QStringLiteral("dxfColorButton2"), o)); // "Далее..."
    if (!waitForChange(g, before, 0.3))
        return false;
    // The name and the code typed over what the boxes hold.
    const QRect code = zForm_.rect(QStringLiteral("EShifr")).translated(o);
    before = x_.grab(code);
    x_.click(at(zForm_, QStringLiteral("EFIO"), o));
    x_.keys({QStringLiteral("ctrl+a")});
    x_.type(kStudentName);
    x_.click(at(zForm_, QStringLiteral("EShifr"), o));
    x_.keys({QStringLiteral("ctrl+a")});
    x_.type(kStudentCode);
    if (!waitForChange(code, before) || !shot(prefix + QStringLiteral("registration"), g))
        return false;

    // "Регистрация": the theory page, which the browser engine fills with 1.htm.
    before = x_.grab(g);
    x_.click(at(zForm_, QStringLiteral("dxfColorButton4"), o));
    const QRect browser = zForm_.rect(QStringLiteral("WebBrowser1")).translated(o);
    // 1.htm is seen by its own colours: the page's background and its headings.
    const auto showsTheTheory = [&] {
        const QImage now = x_.grab(browser);
        return labtest::colourShare(now, qRgb(0xfb, 0xfb, 0xf6)) > 0.4
               && labtest::colourShare(now, qRgb(0x00, 0x33, 0x80)) > 0.001;
    };
    if (!waitForChange(g, before, 0.3) || !waitUntil(showsTheTheory))
        return false;
    // The engine draws in steps: the page is kept once the program has seen
    // its load finish and the screen then stands still.
    if (!waitUntil([&] { return said(zentrav).contains("theory page loaded\n"); }) || !waitForStill(browser)
        || !shot(prefix + QStringLiteral("theory"), g))
        return false;

    before = x_.grab(g);
    x_.click(at(zForm_, QStringLiteral("dxfColorButton3"), o)); // "Далее..." to the test
    return waitForChange(g, before, 0.3) && shot(prefix + QStringLiteral("test"), g);
}

void TestSystem::zentravPassesAndMeasuresAll()
{
    QVERIFY(!broken_);
    QProcess *zentrav = start(QStringLiteral(ZENTRAV_EXE), QStringLiteral("zentrav"), false);
    QVERIFY(zentravToTheTest(zentrav, QStringLiteral("zentrav_")));
    const unsigned long win = x_.waitForWindow(kZentravTitle);
    const QRect g = x_.geometry(win);
    const QPoint o = g.topLeft();

    // A new student: appended with the defaults at registration.
    records::setNewStudentValues(student_);
    student_.FIO.setText(kStudentName.toStdString());
    student_.Shifr.setText(kStudentCode.toStdString());
    QVERIFY(waitForJournal({student_}));

    // Questions 1 to 5 ("Qest.txt") have the right answer 1, which stands
    // ticked; 6 to 10 ("Qest1.txt") have 2, ticked after the fifth.
    const QRect number = zForm_.rect(QStringLiteral("ST1")).adjusted(0, 0, 60, 4).translated(o);
    for (int n = 1; n <= 10; ++n) {
        if (n == 6)
            x_.click(at(zForm_, QStringLiteral("dxf2"), o));
        const QImage before = x_.grab(number);
        x_.click(at(zForm_, QStringLiteral("glSpeedButton1"), o)); // "OK"
        if (n < 10) {
            QVERIFY2(waitForChange(number, before), qPrintable(QStringLiteral("question %1").arg(n + 1)));
            QVERIFY(shot(QStringLiteral("zentrav_question_%1").arg(n + 1), g));
        }
    }
    // "Правильных ответов - 10": the score and the verdict are written already.
    unsigned long box = x_.waitForWindow(kZentravBox);
    QVERIFY(box);
    QVERIFY(over(box, win));
    QVERIFY(shotWindow(QStringLiteral("zentrav_test_passed"), box));
    student_.Result.setText(records::words::kCredited);
    student_.Score.setText("10");
    QVERIFY(waitForJournal({student_}));
    QImage before = x_.grab(g);
    QVERIFY(answer(box, QStringLiteral("Return")));
    QVERIFY(waitForChange(g, before, 0.3));
    QVERIFY(shot(QStringLiteral("zentrav_bench"), g));

    // The methodical instructions, the side bar's second group, and back.
    const QRect bar = zForm_.rect(QStringLiteral("dxfOutlookBar1")).translated(o);
    const int header = zForm_.intProperty(QStringLiteral("dxfOutlookBar1"), QStringLiteral("headerHeight"), kOutlookHeader);
    before = x_.grab(bar);
    x_.click(QPoint(bar.center().x(), bar.bottom() - header / 2));
    QVERIFY(waitForChange(bar, before, 0.3));
    QVERIFY(shot(QStringLiteral("zentrav_instructions"), g));
    before = x_.grab(bar);
    x_.click(QPoint(bar.center().x(), bar.top() + header / 2));
    QVERIFY(waitForChange(bar, before, 0.3));

    // The bench's controls: the group below its header, the column beside the bar.
    const QPoint bench = bar.topLeft() + QPoint(0, header);
    const QPoint column = o + zForm_.rect(QStringLiteral("BenchColumn1")).topLeft();
    const auto sw = [&](int n) {
        // A switch flips on a click anywhere on it; its lever is at its left.
        const QRect r = zBench_.rect(QStringLiteral("ChS%1").arg(n)).translated(bench);
        x_.click(QPoint(r.left() + 20, r.center().y()));
    };
    const auto box_ = [&](int n) {
        const QRect r = zColumn_.rect(QStringLiteral("CB%1").arg(n)).translated(column);
        x_.click(QPoint(r.left() + 7, r.center().y()));
    };
    const auto power = [&] { x_.click(at(zBench_, QStringLiteral("SpeedButton1"), bench)); };
    // A track bar takes the focus from a click at its very end, away from the
    // thumb (the click may page it once); then Home, and Right steps.
    const auto track = [&](const QString &bar, int stepsFromMin) {
        const QRect r = zBench_.rect(bar).translated(bench);
        x_.click(QPoint(r.left() + 1, r.center().y()));
        x_.keys({QStringLiteral("Home")});
        x_.key(QStringLiteral("Right"), stepsFromMin);
    };
    const int tb1Min = zBench_.intProperty(QStringLiteral("TB1"), QStringLiteral("min"), -50);
    const auto balance = [&] { track(QStringLiteral("TB1"), -tb1Min); };   // V1 "0,0"
    const auto input = [&](int position) { track(QStringLiteral("TB2"), position); };

    struct Measurement {
        const char *name;
        std::function<void()> steps; // the switches and the controls up to the last step
        std::function<void()> last;  // the step that measures
    };
    const std::vector<Measurement> measurements = {
        // 4.1 Gain: CB1; S2..S7 on; power; balance; S1 on; U to 7,5; S7 off.
        {"gain", [&] { box_(1); for (int s : {2, 3, 4, 5, 6, 7}) sw(s); power(); balance(); sw(1); input(75); }, [&] { sw(7); }},
        // 4.2 Offset voltage: CB1 off, CB2; S1 off; power; balance; S6 off.
        {"offset", [&] { box_(1); box_(2); sw(1); power(); balance(); }, [&] { sw(6); }},
        // 4.3 Input currents: CB3; S6 on; power; balance; S3 off; balance; S6 off;
        // S3 on; S4 off; S6 on (unbalanced again); S6 off.
        {"currents", [&] { box_(2); box_(3); sw(6); power(); balance(); sw(3); balance(); sw(6); sw(3); sw(4); sw(6); }, [&] { sw(6); }},
        // 4.4 Input resistance: CB4; S4, S6, S7 on; power; balance; S1 on; U to 5,0;
        // S3 off; S4 off; S1 off; S1 on.
        {"input_resistance", [&] { box_(3); box_(4); for (int s : {4, 6, 7}) sw(s); power(); balance(); sw(1); input(50); sw(3); sw(4); sw(1); }, [&] { sw(1); }},
        // 4.5 Output resistance: CB5; S1 off, S3, S4 on; power; balance; S1 on; U to 5,0; S5 off.
        {"output_resistance", [&] { box_(4); box_(5); sw(1); sw(3); sw(4); power(); balance(); sw(1); input(50); }, [&] { sw(5); }},
        // 4.6 Common-mode rejection: CB6; S1 off, S5 on; power; balance; S1 on; U to 5,0;
        // S8 on; S9 on; S7 off.
        {"common_mode", [&] { box_(5); box_(6); sw(1); sw(5); power(); balance(); sw(1); input(50); sw(8); sw(9); }, [&] { sw(7); }},
    };
    for (std::size_t m = 0; m < measurements.size(); ++m) {
        const QString name = QString::fromLatin1(measurements[m].name);
        measurements[m].steps();
        QVERIFY2(x_.windows(kZentravBox).isEmpty(), qPrintable(name + QStringLiteral(": a box before the last step")));
        QVERIFY(waitForStill(g));
        QVERIFY(shot(QStringLiteral("zentrav_%1_set").arg(name), g));
        measurements[m].last();
        // The information box, then (after the sixth) the completion box; the
        // record is written once they are answered.
        QVERIFY2((box = x_.waitForWindow(kZentravBox)) != 0, qPrintable(name));
        QVERIFY2(over(box, win), qPrintable(name));
        QVERIFY(shotWindow(QStringLiteral("zentrav_%1_measured").arg(name), box));
        QVERIFY(answer(box, QStringLiteral("Return")));
        student_.mark(int(m) + 1).setText(records::words::kMarkMeasured);
        if (m + 1 == measurements.size()) {
            QVERIFY2((box = x_.waitForWindow(kZentravBox)) != 0, "the completion box");
            QVERIFY2(over(box, win), "the completion box");
            QVERIFY(shotWindow(QStringLiteral("zentrav_work_done"), box));
            QVERIFY(answer(box, QStringLiteral("Return")));
            student_.Done.setText(records::words::kWorkDone);
        }
        QVERIFY2(waitForJournal({student_}), qPrintable(name));
        QVERIFY(shot(QStringLiteral("zentrav_%1_done").arg(name), g));
    }

    // "Печать" with no printer: the platform's error, in a box over the window.
    x_.click(at(zForm_, QStringLiteral("BitBtn2"), o));
    QVERIFY2((box = x_.waitForWindow(kZentravBox)) != 0, "the print's error box");
    QVERIFY2(over(box, win), "the print's error box");
    QVERIFY(shotWindow(QStringLiteral("zentrav_print_failed"), box));
    QVERIFY(answer(box, QStringLiteral("Return")));

    x_.click(at(zForm_, QStringLiteral("BitBtn1"), o)); // "Выход"
    QVERIFY(finished(zentrav));
    QVERIFY(waitForJournal({student_}));
}

void TestSystem::zentravFindsTheStudentAndFailsTheTest()
{
    QVERIFY(!broken_);
    QProcess *zentrav = start(QStringLiteral(ZENTRAV_EXE), QStringLiteral("zentrav"));
    QVERIFY(zentravToTheTest(zentrav, QStringLiteral("zentrav_again_")));
    // Found by the code: the journal is as the first run left it, one record.
    QVERIFY(waitForJournal({student_}));
    const unsigned long win = x_.waitForWindow(kZentravTitle);
    const QRect g = x_.geometry(win);
    const QPoint o = g.topLeft();

    // The third answer ticked: no question has it right.
    x_.click(at(zForm_, QStringLiteral("dxf3"), o));
    const QRect number = zForm_.rect(QStringLiteral("ST1")).adjusted(0, 0, 60, 4).translated(o);
    for (int n = 1; n <= 10; ++n) {
        const QImage before = x_.grab(number);
        x_.click(at(zForm_, QStringLiteral("glSpeedButton1"), o));
        if (n < 10)
            QVERIFY2(waitForChange(number, before), qPrintable(QStringLiteral("question %1").arg(n + 1)));
    }
    // "Правильных ответов - 0- Уровень Ваших знаний очень низок"; then the end.
    const unsigned long box = x_.waitForWindow(kZentravBox);
    QVERIFY(box);
    QVERIFY(over(box, win));
    QVERIFY(shotWindow(QStringLiteral("zentrav_again_test_failed"), box));
    QVERIFY(answer(box, QStringLiteral("Return")));
    QVERIFY(finished(zentrav));
    student_.Result.setText(records::words::kFailed);
    student_.Score.setText("0");
    QVERIFY(waitForJournal({student_}));
    QCOMPARE(QByteArray(reinterpret_cast<const char *>(&student_.Result), 8), QByteArray::fromHex("07EDE5E7E0F765F2"));
}

// ---------------------------------------------------------------------------
// 5. Korvel's journal

void TestSystem::korvelShowsEditsAndPrintsTheJournal()
{
    QVERIFY(!broken_);
    QProcess *korvel = start(QStringLiteral(KORVEL_EXE), QStringLiteral("korvel"));
    const unsigned long main = korvelUnlocked(korvel);
    QVERIFY(main);
    const QRect g = x_.geometry(main);
    const QPoint page = g.topLeft() + kTabPageInset;

    // The journal's tab, the lower one of the two on the right side.
    const QRect tabs = kForm_.rect(QStringLiteral("PC1")).translated(g.topLeft());
    QImage before = x_.grab(g);
    x_.click(QPoint(tabs.right() - 8, tabs.top() + tabs.height() * 3 / 4));
    QVERIFY(waitForChange(g, before, 0.05));
    QVERIFY(shotWindow(QStringLiteral("korvel_journal"), main));

    // Mark 2 ("зад.2", column 6 of row 1) typed over and written: the file then
    // holds what the row showed, with that one mark changed.
    const QRect grid = kForm_.rect(QStringLiteral("SG1")).translated(page);
    const QStringList widths = kForm_.stringProperty(QStringLiteral("SG1"), QStringLiteral("colWidths")).split(QLatin1Char(','));
    const int rowHeight = kForm_.intProperty(QStringLiteral("SG1"), QStringLiteral("defaultRowHeight"), 24);
    QVERIFY(widths.size() == 12);
    int x = grid.left() + 1;
    for (int c = 0; c < 6; ++c)
        x += widths[c].toInt();
    const QPoint cell(x + widths[6].toInt() / 2, grid.top() + 1 + rowHeight + rowHeight / 2);
    x_.click(cell);
    x_.type(QStringLiteral("-"));
    x_.keys({QStringLiteral("Return")});
    x_.click(at(kForm_, QStringLiteral("btnUpdate1"), page));
    student_.Mark2.setText(records::words::kMarkOpen);
    QVERIFY(waitForJournal({student_}));
    QVERIFY(shotWindow(QStringLiteral("korvel_journal_written"), main));

    // "Печать ": the window's picture as one PDF page on the default printer.
    QVERIFY(!QFileInfo::exists(cups_.outputFile()));
    x_.click(at(kForm_, QStringLiteral("Button1"), page));
    const QByteArray pdf = cups_.waitForPdf();
    QVERIFY2(!pdf.isEmpty(), readFile(cups_.outputFile()).left(64).toHex(' ').constData());
    QVERIFY(x_.windows(kKorvelBox).isEmpty());
    const QString pdfFile = shots_ + QStringLiteral("/korvel_journal_print.pdf");
    {
        QFile f(pdfFile);
        QVERIFY(f.open(QIODevice::WriteOnly) && f.write(pdf) == pdf.size());
    }
    // One page, the window's picture on it.
    const QString png = QStringLiteral("%1/%2_korvel_journal_print").arg(shots_).arg(++shotNo_, 2, 10, QLatin1Char('0'));
    QProcess render;
    render.start(QStringLiteral("pdftoppm"), {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("50"),
                                              QStringLiteral("-singlefile"), pdfFile, png});
    QVERIFY(render.waitForFinished(labtest::kWaitMs) && render.exitCode() == 0);
    QProcess info;
    info.start(QStringLiteral("pdfinfo"), {pdfFile});
    QVERIFY(info.waitForFinished(labtest::kWaitMs) && info.exitCode() == 0);
    QVERIFY2(QString::fromLatin1(info.readAllStandardOutput()).contains(QRegularExpression(QStringLiteral("(^|\\n)Pages:\\s+1\\n"))),
             "one page");
    const QImage printed(png + QStringLiteral(".png"));
    QVERIFY(labtest::distinctColours(printed) > 50);

    QVERIFY(x_.requestClose(main));
    QVERIFY(finished(korvel));
    QVERIFY(waitForJournal({student_}));
}

QTEST_GUILESS_MAIN(TestSystem)
#include "tst_system.moc"
