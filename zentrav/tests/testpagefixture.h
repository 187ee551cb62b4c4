// The fixture of the registration and admission-test window tests: a fresh lab
// folder with question files, the instructions and the theory page; the real
// main window shown on the registration page; the dialogs recorded; the random
// generator seeded by the test; the countdown's clock frozen until a test moves it.
#pragma once

#include "dialogrecorder.h"
#include "labtest.h"

#include "records/datafiles.h"
#include "records/records.h"
#include "toolkit/dxfcheckbox.h"
#include "toolkit/colorbutton.h"
#include "toolkit/dxftimer.h"
#include "toolkit/glspeedbutton.h"
#include "toolkit/glstatictext.h"
#include "toolkit/notebook.h"
#include "toolkit/richedit.h"
#include "toolkit/webbrowser.h"
#include "toolkit/random.h"
#include "zentrav/form1.h"

#include <QLineEdit>
#include <QtTest>

#include <cstring>
#include <memory>

namespace pagetest {

inline QString u(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

// A question whose texts name it ("<name>: ..."), with filler behind the texts.
inline records::TQuestionRec question(const std::string &name, int rightAnswer)
{
    records::TQuestionRec q;
    std::memset(&q, 0x5A, sizeof q);
    q.Number = 1;
    q.RightAnswer = rightAnswer;
    q.Question.setText(name + ": вопрос");
    for (int n = 1; n <= 4; ++n)
        q.answer(n).setText(name + ": ответ " + std::to_string(n));
    return q;
}

using labtest::student;

template <typename Rec>
QByteArray fileOf(const QList<Rec> &recs)
{
    QByteArray out;
    for (const Rec &r : recs)
        out += labtest::bytesOf(r);
    return out;
}

constexpr quint32 kSeed = 0x2468ACE1u;

struct TestPage {
    labtest::ScopedLabFolder folder;
    labtest::DialogRecorder dialogs;
    toolkit::SeedSource oldSeedSource;
    quint32 oldSeed;
    toolkit::TdxfTimer::Clock oldClock;
    int now = 36000; // the countdown's time of day, moved by the tests
    std::unique_ptr<zentrav::TForm1> form;

    TestPage()
    {
        oldSeed = toolkit::randomSeed();
        oldSeedSource = toolkit::setSeedSource([] { return kSeed; });
        oldClock = toolkit::TdxfTimer::setClock([this] { return now; });
        writeFile("1.rtf", QByteArray("{\\rtf1\\ansi Instructions, first edition\\par}"));
        writeFile("1.htm", QByteArray("<html><body>Theory</body></html>"));
        writeQuestions(records::kQuestFile1, {question("A", 1)});
        writeQuestions(records::kQuestFile2, {question("B", 1)});
    }
    ~TestPage()
    {
        form.reset();
        toolkit::TdxfTimer::setClock(std::move(oldClock));
        toolkit::setSeedSource(std::move(oldSeedSource));
        toolkit::setRandomSeed(oldSeed);
    }

    // The window, created after the files are in place, on the registration page.
    void open()
    {
        form = std::make_unique<zentrav::TForm1>();
        form->show();
        dialogs.requests.clear();
        Nb1()->setActivePage(QStringLiteral("1"));
    }

    template <typename T>
    T *find(const char *name) const
    {
        T *w = form->findChild<T *>(QString::fromLatin1(name));
        if (!w)
            qFatal("no control %s", name);
        return w;
    }
    // The controls of the pages that registration and the test use.
    toolkit::TNotebook *Nb1() const { return find<toolkit::TNotebook>("Nb1"); }
    QLineEdit *EFIO() const { return find<QLineEdit>("EFIO"); }
    QLineEdit *EShifr() const { return find<QLineEdit>("EShifr"); }
    toolkit::TglStaticText *ST1() const { return find<toolkit::TglStaticText>("ST1"); }
    toolkit::TglStaticText *ST2() const { return find<toolkit::TglStaticText>("ST2"); }
    toolkit::TglStaticText *answerText(int n) const
    {
        return find<toolkit::TglStaticText>(QStringLiteral("glStaticText%1").arg(n).toLatin1().constData());
    }
    toolkit::TdxfTimer *dxfTimer1() const { return find<toolkit::TdxfTimer>("dxfTimer1"); }
    toolkit::TWebBrowser *WebBrowser1() const { return find<toolkit::TWebBrowser>("WebBrowser1"); }
    toolkit::TRichEdit *RichEdit1() const { return find<toolkit::TRichEdit>("RichEdit1"); }
    toolkit::TdxfColorButton *button(const char *name) const { return find<toolkit::TdxfColorButton>(name); }

    void writeFile(const char *name, const QByteArray &bytes)
    {
        QVERIFY(labtest::writeBytes(folder.file(QString::fromLatin1(name)), bytes));
    }
    void writeQuestions(const char *name, const QList<records::TQuestionRec> &recs) { writeFile(name, fileOf(recs)); }
    void writeJournal(const QList<records::TStudentRec> &recs) { writeFile(records::kStudentsFile, fileOf(recs)); }
    QByteArray journal() const { return labtest::readBytes(folder.file(QString::fromLatin1(records::kStudentsFile))); }
    bool journalExists() const { return QFile::exists(folder.file(QString::fromLatin1(records::kStudentsFile))); }

    // Types the name and the code and presses "Регистрация".
    void registerAs(const QString &fio, const QString &code)
    {
        EFIO()->setText(fio);
        EShifr()->setText(code);
        button("dxfColorButton4")->click();
    }
    // Registers and goes on to the test page.
    void startTest(const QString &code = QStringLiteral("123456"))
    {
        registerAs(u("Новиков Н.Н."), code);
        QCOMPARE(Nb1()->activePage(), QStringLiteral("1_2"));
        button("dxfColorButton3")->click();
        QCOMPARE(Nb1()->activePage(), QStringLiteral("2"));
    }

    toolkit::TdxfCheckBox *box(int n) const
    {
        return find<toolkit::TdxfCheckBox>(QStringLiteral("dxf%1").arg(n).toLatin1().constData());
    }
    int ticked() const
    {
        for (int n = 1; n <= 4; ++n)
            if (box(n)->checked())
                return n;
        return 0;
    }
    // The student's choice: '1' to '4' ticks that box, '0' unticks the ticked
    // one (no box ticked), '-' leaves the boxes as they are. All by clicks.
    void choose(QChar c)
    {
        if (c == QLatin1Char('-'))
            return;
        const int want = c.digitValue();
        if (want == 0) {
            if (ticked() != 0)
                box(ticked())->click();
        } else if (ticked() != want) {
            box(want)->click();
        }
        QCOMPARE(ticked(), want);
    }
    void ok() { find<toolkit::TglSpeedButton>("glSpeedButton1")->click(); }

    QString questionShown() const { return ST2()->caption(); }
};

} // namespace pagetest
