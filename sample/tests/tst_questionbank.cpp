// The question files that the build makes from sample/questions.txt, and the
// tool's refusal of a malformed bank.
//
// The bank is read here by a parser of its own, so that a fault of the tool's
// reader (a dropped line, a shifted answer) shows up as a difference.
#include "records/records.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <cstring>
#include <map>
#include <vector>

using records::TQuestionRec;

namespace {

// Mirrors the tool's Question with QString texts: index 0 is the question, 1 to 4 the answers.
struct BankQuestion {
    int number = 0;
    int right = 0;
    QString texts[5];
};

// Sections of the bank by name, each with its questions in file order.
std::map<QString, std::vector<BankQuestion>> readBank(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        qFatal("cannot open %s", qPrintable(path));
    const QRegularExpression section(QStringLiteral("^\\[(.+)\\]$"));
    const QRegularExpression question(QStringLiteral("^(\\d+)\\.\\s+(.+)$"));
    const QRegularExpression answer(QStringLiteral("^([1-4])\\)\\s+(.+)$"));
    // A line of the sample bank that fits none of these patterns stops the test through qFatal
    // below.
    const QRegularExpression right(QStringLiteral("^Верный ответ:\\s*(\\d)$"));

    std::map<QString, std::vector<BankQuestion>> bank;
    std::vector<BankQuestion> *current = nullptr;
    // Split on '\n' only; the trimmed() below removes any '\r'.
    const QStringList lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
    for (const QString &raw : lines) {
        const QString line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        QRegularExpressionMatch m;
        if ((m = section.match(line)).hasMatch()) {
            // operator[] creates the section on its first header; later lines append to it through
            // current.
            current = &bank[m.captured(1)];
        } else if ((m = question.match(line)).hasMatch()) {
            current->push_back(BankQuestion());
            current->back().number = m.captured(1).toInt();
            current->back().texts[0] = m.captured(2).trimmed();
        } else if ((m = answer.match(line)).hasMatch()) {
            // The captured digit 1 to 4 is used directly as the index into texts.
            current->back().texts[m.captured(1).toInt()] = m.captured(2).trimmed();
        } else if ((m = right.match(line)).hasMatch()) {
            current->back().right = m.captured(1).toInt();
        } else {
            qFatal("unexpected bank line: %s", qPrintable(line));
        }
    }
    return bank;
}

// The record as the tool must write it: a zeroed buffer with the texts in it.
TQuestionRec expectedRecord(const BankQuestion &q)
{
    TQuestionRec rec;
    std::memset(&rec, 0, sizeof rec);
    rec.Number = q.number;
    rec.RightAnswer = q.right;
    rec.Question.setText(q.texts[0].toStdString());
    for (int k = 1; k <= 4; ++k)
        rec.answer(k).setText(q.texts[k].toStdString());
    return rec;
}

QString recordText(const records::ShortString<255> &s)
{
    return QString::fromStdString(s.text());
}

struct ToolRun {
    int exitCode;
    QString errors;
};

// Waits with no time limit; a run that does not exit normally reports exit code -1.
ToolRun runTool(const QStringList &args)
{
    QProcess p;
    p.start(QStringLiteral(MAKE_QUESTIONS_EXE), args);
    if (!p.waitForFinished(-1))
        qFatal("make_questions did not run");
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
            QString::fromUtf8(p.readAllStandardError())};
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(bytes), bytes.size());
}

const QByteArray kGoodQuestion = QByteArrayLiteral("1. Вопрос\n 1) один\n 2) два\n 3) три\n 4) четыре\n Верный ответ: 2\n");

} // namespace

class TestQuestionBank : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void generatedFilesMatchBank_data();
    void generatedFilesMatchBank();
    void toolStoresLongestTextWhole();
    void toolRejectsMalformedBank_data();
    void toolRejectsMalformedBank();

private:
    QTemporaryDir *dir_ = nullptr;
    QString oldCwd_;
};

void TestQuestionBank::init()
{
    // Each test function runs in a fresh temporary folder, so the relative names bank.txt,
    // bad.txt, out and Q.txt land there.
    oldCwd_ = QDir::currentPath();
    dir_ = new QTemporaryDir;
    QVERIFY(dir_->isValid());
    QVERIFY(QDir::setCurrent(dir_->path()));
}

void TestQuestionBank::cleanup()
{
    // The old folder is restored before the temporary one is deleted.
    QDir::setCurrent(oldCwd_);
    delete dir_;
    dir_ = nullptr;
}

void TestQuestionBank::generatedFilesMatchBank_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("questions 1 to 5 of the test") << QStringLiteral("Qest.txt");
    QTest::newRow("questions 6 to 10 of the test") << QStringLiteral("Qest1.txt");
}

void TestQuestionBank::generatedFilesMatchBank()
{
    QFETCH(QString, name);
    const auto bank = readBank(QStringLiteral(SAMPLE_BANK));
    // The sample bank must have exactly the two sections of this table, with 15 questions each.
    QCOMPARE(bank.size(), std::size_t(2));
    QVERIFY(bank.count(name));
    const std::vector<BankQuestion> &questions = bank.at(name);
    QCOMPARE(questions.size(), std::size_t(15));

    QFile f(QStringLiteral(SAMPLE_OUTPUT_DIR) + QLatin1Char('/') + name);
    QVERIFY2(f.open(QIODevice::ReadOnly), qPrintable(f.fileName()));
    const QByteArray bytes = f.readAll();
    // The file is 15 records back to back, with nothing before or after them.
    QCOMPARE(bytes.size(), qsizetype(15 * sizeof(TQuestionRec)));

    for (int i = 0; i < 15; ++i) {
        TQuestionRec rec;
        // Copied out rather than cast, so the buffer's alignment does not matter.
        std::memcpy(&rec, bytes.constData() + i * sizeof rec, sizeof rec);
        const BankQuestion &q = questions[i];
        QCOMPARE(rec.Number, i + 1);
        QVERIFY2(rec.RightAnswer >= 1 && rec.RightAnswer <= 4, qPrintable(QString::number(i)));
        QCOMPARE(rec.RightAnswer, q.right);
        QVERIFY(rec.Question.length > 0);
        QCOMPARE(recordText(rec.Question), q.texts[0]);
        for (int k = 1; k <= 4; ++k) {
            QVERIFY(rec.answer(k).length > 0);
            QCOMPARE(recordText(rec.answer(k)), q.texts[k]);
        }
        const TQuestionRec expected = expectedRecord(q);
        // Compares every byte, including the padding past each text's length.
        QVERIFY2(std::memcmp(&rec, &expected, sizeof rec) == 0,
                 qPrintable(QStringLiteral("record %1 differs from the bank").arg(i)));
    }
}

void TestQuestionBank::toolStoresLongestTextWhole()
{
    // 255 characters but 510 bytes of UTF-8, the longest text the tool accepts.
    const QString longest(255, QChar(0x0416)); // Ж, one byte in code page 1251
    writeFile(QStringLiteral("bank.txt"),
              "[Q.txt]\n7. " + longest.toUtf8()
                  + "\n 1) а\n 2) б\n 3) в\n 4) г\n Верный ответ: 4\n");
    const ToolRun run = runTool({QStringLiteral("bank.txt"), QStringLiteral(".")});
    QCOMPARE(run.errors, QString());
    QCOMPARE(run.exitCode, 0);

    QFile f(QStringLiteral("Q.txt"));
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    QCOMPARE(bytes.size(), qsizetype(sizeof(TQuestionRec)));
    BankQuestion q;
    q.number = 7;
    q.right = 4;
    q.texts[0] = longest;
    q.texts[1] = QStringLiteral("а");
    q.texts[2] = QStringLiteral("б");
    q.texts[3] = QStringLiteral("в");
    q.texts[4] = QStringLiteral("г");
    const TQuestionRec expected = expectedRecord(q);
    // A length of 255 shows that setText stored the text without cutting it.
    QCOMPARE(int(expected.Question.length), 255);
    QVERIFY(std::memcmp(bytes.constData(), &expected, sizeof expected) == 0);
}

void TestQuestionBank::toolRejectsMalformedBank_data()
{
    QTest::addColumn<QByteArray>("bank");
    QTest::addColumn<QString>("message"); // what stderr must hold after "bad.txt:"

    const QByteArray tooLong = QString(256, QChar(0x0416)).toUtf8();
    // Lines are 1 header, 2 question, 3 and 4 answers 1 and 2, and 5 "4) г", where answer 3 was
    // due.
    QTest::newRow("answer 3 missing")
        << QByteArrayLiteral("[Qest.txt]\n1. Вопрос\n 1) а\n 2) б\n 4) г\n Верный ответ: 1\n")
        << QStringLiteral("5: expected answer \"3) text\"");
    QTest::newRow("right answer 5")
        << QByteArrayLiteral("[Qest.txt]\n1. Вопрос\n 1) а\n 2) б\n 3) в\n 4) г\n Верный ответ: 5\n")
        << QStringLiteral("7: the right answer of question 1 must be a number from 1 to 4");
    QTest::newRow("question of 256 characters")
        << QByteArray("[Qest.txt]\n\n3. " + tooLong + "\n")
        << QStringLiteral("3: the text of question 3 is 256 characters long");
    QTest::newRow("answer outside code page 1251")
        << QByteArrayLiteral("[Qest.txt]\n1. Вопрос\n 1) K ≈ 10\n")
        << QStringLiteral("3: answer 1 of question 1 holds a character that code page 1251 does not have");
    QTest::newRow("number repeated in a section")
        << QByteArray("[Qest.txt]\n" + kGoodQuestion + kGoodQuestion)
        << QStringLiteral("8: question number 1 appears twice");
    QTest::newRow("number 16 out of range")
        << QByteArrayLiteral("[Qest.txt]\n16. Вопрос\n")
        << QStringLiteral("2: question number 16 is outside 1 to 15");
    QTest::newRow("question before any section")
        << kGoodQuestion << QStringLiteral("1: a question before the first section");
    QTest::newRow("bank ends inside a question")
        << QByteArray("[Qest.txt]\n" + kGoodQuestion + "\n[Qest1.txt]\n2. Вопрос\n 1) а\n")
        << QStringLiteral("11: the bank ends inside question 2");
}

void TestQuestionBank::toolRejectsMalformedBank()
{
    QFETCH(QByteArray, bank);
    QFETCH(QString, message);
    writeFile(QStringLiteral("bad.txt"), bank);
    // The output folder exists, so an empty listing afterwards comes from the tool's refusal
    // rather than from a missing folder.
    QVERIFY(QDir().mkdir(QStringLiteral("out")));

    const ToolRun run = runTool({QStringLiteral("bad.txt"), QStringLiteral("out")});
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.errors.contains(QStringLiteral("bad.txt:") + message), qPrintable(run.errors));
    // Checked before anything is written: not even a good first section lands.
    QCOMPARE(QDir(QStringLiteral("out")).entryList(QDir::Files), QStringList());
}

QTEST_GUILESS_MAIN(TestQuestionBank)
#include "tst_questionbank.moc"
