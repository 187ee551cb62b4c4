// The access check: the code kept as a hash, the wait of the password window
// with its cases, and the change of the code from the terminal.
#include "dialogrecorder.h"
#include "korvelcontrols.h"
#include "labtest.h"

#include "korvel/accesscode.h"
#include "korvel/form1.h"
#include "korvel/splashform.h"

#include <QAbstractEventDispatcher>
#include <QLineEdit>
#include <QProcess>
#include <QSettings>
#include <QTimer>
#include <QtTest>

using korvel::AccessCode;
using korvel::TForm1;
using korvel::TSplashForm;

namespace {

TSplashForm *shownSplash()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *s = qobject_cast<TSplashForm *>(w); s && s->isVisible())
            return s;
    return nullptr;
}

// Steps that act on the password window while the access check waits: each
// runs in its own pass of the wait, the first once the box has the focus.
class Script : public QObject {
public:
    using Step = std::function<void(TSplashForm *)>;
    QList<Step> steps;
    int ran = 0;

    void start() { QTimer::singleShot(0, this, [this] { next(); }); }

private:
    void next()
    {
        TSplashForm *s = shownSplash();
        if (!s || (ran == 0 && QApplication::focusWidget() != s->edit())) {
            QTimer::singleShot(10, this, [this] { next(); });
            return;
        }
        if (ran >= steps.size())
            return;
        steps[ran++](s);
        QTimer::singleShot(0, this, [this] { next(); });
    }
};

// Counts the main window's Show events: the refused start shows nothing.
class ShowCounter : public QObject {
public:
    int shows = 0;
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() == QEvent::Show)
            ++shows;
        return false;
    }
};

Script::Step type(const QString &text)
{
    return [text](TSplashForm *s) { QTest::keyClicks(s->edit(), text); };
}

Script::Step key(Qt::Key k)
{
    return [k](TSplashForm *s) { QTest::keyClick(s->edit(), k); };
}

Script::Step closeWindow()
{
    return [](TSplashForm *s) { s->close(); };
}

// In which pass of the wait (counted by the dispatcher's wake-ups) the posted
// key and the close were handled.
struct SamePassProbe : QObject {
    int passes = 0;
    int keyPass = -1;
    int closePass = -1;
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() == QEvent::KeyPress)
            keyPass = passes;
        if (e->type() == QEvent::Close)
            closePass = passes;
        return false;
    }
};
SamePassProbe *probe = nullptr;

// The last key of the code and the close of the window reach the wait together.
Script::Step lastKeyAndClose(QChar c)
{
    return [c](TSplashForm *s) {
        s->edit()->installEventFilter(probe);
        s->installEventFilter(probe);
        QCoreApplication::postEvent(s->edit(), new QKeyEvent(QEvent::KeyPress, Qt::Key(c.unicode()), Qt::NoModifier, QString(c)));
        QCoreApplication::postEvent(s->edit(), new QKeyEvent(QEvent::KeyRelease, Qt::Key(c.unicode()), Qt::NoModifier, QString(c)));
        QMetaObject::invokeMethod(s, &QWidget::close, Qt::QueuedConnection);
    };
}

} // namespace

Q_DECLARE_METATYPE(QList<Script::Step>)

class TestAccess : public QObject {
    Q_OBJECT

    QTemporaryDir settingsDir;
    std::unique_ptr<labtest::ScopedLabFolder> lab;

    QString settingsFile() const { return settingsDir.filePath(QStringLiteral("lab/korvel.conf")); }

private slots:
    void initTestCase()
    {
        // The user's own settings are never read or written here.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsDir.path());
        QSettings::setPath(QSettings::NativeFormat, QSettings::SystemScope, settingsDir.filePath(QStringLiteral("system")));
    }
    void init()
    {
        QFile::remove(settingsFile());
        lab = std::make_unique<labtest::ScopedLabFolder>();
    }
    void cleanup() { lab.reset(); }

    void codeForm_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("form");
        QTest::newRow("four digits") << "2847" << true;
        QTest::newRow("zeros") << "0000" << true;
        QTest::newRow("three digits") << "284" << false;
        QTest::newRow("five digits") << "28470" << false;
        QTest::newRow("blank before") << " 2847" << false;
        QTest::newRow("blank after") << "2847 " << false;
        QTest::newRow("letter") << "28a7" << false;
        QTest::newRow("sign") << "+284" << false;
        QTest::newRow("arabic-indic digits") << QString::fromUtf8("٢٨٤٧") << false;
        QTest::newRow("fullwidth digits") << QString::fromUtf8("２８４７") << false;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("placeholder") << "617124030289" << false;
    }
    void codeForm()
    {
        QFETCH(QString, text);
        QFETCH(bool, form);
        QCOMPARE(AccessCode::hasCodeForm(text), form);
    }

    void defaultCodeWhileNoSetting()
    {
        const AccessCode code = AccessCode::fromSettings();
        QCOMPARE(code.hash(), QByteArray(AccessCode::kDefaultHash));
        QVERIFY(code.hash().startsWith("$argon2id$"));
        QVERIFY(code.matches(QStringLiteral("2847")));
        QVERIFY(!code.matches(QStringLiteral("2848")));
        QVERIFY(!code.matches(QStringLiteral("2847 ")));
        QVERIFY(code.matches(QStringLiteral("2847")));
        QVERIFY(!QFile::exists(settingsFile()));
    }

    void settingReplacesTheDefault()
    {
        QVERIFY(AccessCode::store(AccessCode::hashOf(QStringLiteral("0419"))));
        const QString stored = QSettings(QStringLiteral("lab"), QStringLiteral("korvel")).value(QStringLiteral("AccessCode")).toString();
        QVERIFY(stored.startsWith(QStringLiteral("$argon2id$")));
        QVERIFY(stored != QStringLiteral("0419"));
        const AccessCode code = AccessCode::fromSettings();
        QVERIFY(code.matches(QStringLiteral("0419")));
        QVERIFY(!code.matches(QStringLiteral("2847")));
        // Salted: the same code gives another hash each time.
        QVERIFY(AccessCode::hashOf(QStringLiteral("0419")) != AccessCode::hashOf(QStringLiteral("0419")));
    }

    void passwordWindow()
    {
        TSplashForm splash;
        const korveltest::SplashControls ui(splash);
        QCOMPARE(splash.windowTitle(), QStringLiteral("Ввод пароля"));
        QCOMPARE(splash.pos(), QPoint(192, 107));
        QCOMPARE(ui.Label1->text(), QStringLiteral("Введите пароль :"));
        QCOMPARE(splash.edit()->text(), QStringLiteral("617124030289"));
        QCOMPARE(splash.edit()->echoMode(), QLineEdit::Password);
        QCOMPARE(splash.edit()->geometry(), QRect(200, 58, 273, 32));
        QCOMPARE(ui.Label1->font().pixelSize(), 24);
        QVERIFY(ui.Label1->font().bold() && ui.Label1->font().italic());
        QCOMPARE(splash.edit()->font().pixelSize(), 19);
        QVERIFY(QFontMetrics(ui.Label1->font()).horizontalAdvance(ui.Label1->text())
                <= ui.Label1->width());
        // Every character shows as an asterisk.
        QVERIFY(splash.edit()->styleSheet().contains(QStringLiteral("lineedit-password-character: 42")));
    }

    // Each case: the steps that the teacher takes, whether the program goes on,
    // and how many steps ran before the wait ended (the rest never ran).
    void waitForTheCode_data()
    {
        QTest::addColumn<QList<Script::Step>>("steps");
        QTest::addColumn<bool>("granted");
        QTest::addColumn<int>("stepsRun");
        QTest::newRow("untouched text, then the close") << QList<Script::Step>{closeWindow()} << false << 1;
        QTest::newRow("the code ends the wait without Enter")
            << QList<Script::Step>{type(QStringLiteral("2847")), closeWindow()} << true << 1;
        QTest::newRow("the code and a character, then deleting it")
            << QList<Script::Step>{type(QStringLiteral("2847x")), key(Qt::Key_Backspace), closeWindow()} << true << 2;
        QTest::newRow("the code and a character, then the close")
            << QList<Script::Step>{type(QStringLiteral("28470")), closeWindow()} << false << 2;
        QTest::newRow("a blank before the code")
            << QList<Script::Step>{type(QStringLiteral(" 2847")), closeWindow()} << false << 2;
        QTest::newRow("a blank after the code")
            << QList<Script::Step>{type(QStringLiteral("2847 ")), closeWindow()} << false << 2;
        QTest::newRow("a wrong code") << QList<Script::Step>{type(QStringLiteral("2848")), closeWindow()} << false << 2;
        QTest::newRow("the last key and the close in one pass")
            << QList<Script::Step>{type(QStringLiteral("284")), lastKeyAndClose(QLatin1Char('7')), closeWindow()} << true << 2;
        QTest::newRow("Enter does nothing")
            << QList<Script::Step>{type(QStringLiteral("284")), key(Qt::Key_Return), type(QStringLiteral("7"))} << true << 3;
    }
    void waitForTheCode()
    {
        QFETCH(QList<Script::Step>, steps);
        QFETCH(bool, granted);
        QFETCH(int, stepsRun);
        labtest::DialogRecorder dialogs;
        SamePassProbe passes;
        probe = &passes;
        connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::awake, &passes, [&] { ++passes.passes; });
        TForm1 form;
        ShowCounter counter;
        form.installEventFilter(&counter);
        Script script;
        script.steps = steps;
        script.start();

        QCOMPARE(form.FormCreate(), granted);

        QCOMPARE(script.ran, stepsRun);
        if (QByteArray(QTest::currentDataTag()).contains("one pass")) {
            QVERIFY(passes.closePass > 0);
            QCOMPARE(passes.keyPass, passes.closePass);
        }
        QCOMPARE(counter.shows, 0);
        QVERIFY(!shownSplash());
        QVERIFY(dialogs.requests.isEmpty());
        QCOMPARE(QDir::current().entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
        if (granted) {
            // The password window is gone and the set-up ran.
            QVERIFY(form.findChildren<TSplashForm *>().isEmpty());
            const korveltest::Form1Controls ui(form);
            QCOMPARE(ui.PC1->activePageIndex(), 0);
            QVERIFY(ui.BBOpenF->isVisibleTo(&form));
        }
    }

    // A shown main window after the close and the last key in one pass stays up:
    // the close of the password window does not end the program.
    void mainWindowRunsAfterTheSamePassCase()
    {
        TForm1 form;
        Script script;
        script.steps = {type(QStringLiteral("284")), lastKeyAndClose(QLatin1Char('7'))};
        script.start();
        QVERIFY(form.FormCreate());
        form.show();
        bool shownInLoop = false;
        QTimer::singleShot(0, &form, [&] {
            shownInLoop = form.isVisible();
            form.close();
        });
        QCOMPARE(QApplication::exec(), 0);
        QVERIFY(shownInLoop);
    }

    void setAccessCode_data()
    {
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("newCode");
        QTest::newRow("the same code twice") << QByteArray("5031\n5031\n") << 0 << "5031";
        QTest::newRow("three digits") << QByteArray("503\n503\n") << 1 << "";
        QTest::newRow("five digits") << QByteArray("50311\n50311\n") << 1 << "";
        QTest::newRow("a letter") << QByteArray("50a1\n50a1\n") << 1 << "";
        QTest::newRow("a blank after") << QByteArray("5031 \n5031 \n") << 1 << "";
        QTest::newRow("two different entries") << QByteArray("5031\n5032\n") << 1 << "";
        QTest::newRow("no second entry") << QByteArray("5031\n") << 1 << "";
        QTest::newRow("nothing") << QByteArray() << 1 << "";
    }
    void setAccessCode()
    {
        QFETCH(QByteArray, input);
        QFETCH(int, exitCode);
        QFETCH(QString, newCode);
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), settingsDir.path());
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(KORVEL_EXE), {QStringLiteral("--set-access-code")});
        QVERIFY(p.waitForStarted());
        p.write(input);
        p.closeWriteChannel();
        QVERIFY(p.waitForFinished());
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QCOMPARE(p.exitCode(), exitCode);
        const QByteArray said = p.readAllStandardError() + p.readAllStandardOutput();
        // The typed digits are never echoed or shown.
        QVERIFY(!said.contains("5031"));
        QVERIFY(!said.contains("503"));
        if (exitCode != 0) {
            QVERIFY(!QFile::exists(settingsFile()));
            return;
        }
        QVERIFY(!labtest::readBytes(settingsFile()).contains(newCode.toLatin1()));
        const AccessCode code = AccessCode::fromSettings();
        QVERIFY(code.matches(newCode));
        QVERIFY(!code.matches(QStringLiteral("2847")));
    }
};

QTEST_MAIN(TestAccess)
#include "tst_access.moc"
