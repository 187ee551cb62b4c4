// The access check: the code kept as a hash, the wait of the password window
// with its cases, and the change of the code from the terminal.
#include "dialogrecorder.h"
#include "korvelcontrols.h"
#include "labtest.h"
#include "screenshots.h"

#include "korvel/accesscode.h"
#include "korvel/form1.h"
#include "korvel/splashform.h"

#include <QAbstractEventDispatcher>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QSettings>
#include <QTimer>
#include <QtTest>

#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

using korvel::AccessCode;
using korvel::TForm1;
using korvel::TSplashForm;

namespace {

// Returns the first visible top-level password window, or null while none is shown. Script polls
// it to learn when the access check has put its window up, and waitForTheCode uses it to confirm
// that no window is left once the check returns.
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

    // Called before FormCreate, which blocks in its own wait. The zero-time timer fires only once
    // an event loop turns, so the first next() runs inside that wait. The timers take this as
    // their context, so pending calls are dropped when the Script is destroyed at the end of the
    // case.
    void start() { QTimer::singleShot(0, this, [this] { next(); }); }

private:
    // Polls every 10 ms until a password window is visible. After that it runs one step and queues
    // the next with a zero-time timer, so each step lands in a later pass of the wait than the one
    // before. It stops rescheduling once every step has run.
    void next()
    {
        TSplashForm *s = shownSplash();
        // Only the first step waits for the box to hold the focus, so it acts on a window that has
        // finished showing. Later steps need only the window itself. When the wait ends early, the
        // window is gone and the poll simply goes on until the Script is destroyed.
        if (!s || (ran == 0 && QApplication::focusWidget() != s->edit())) {
            QTimer::singleShot(10, this, [this] { next(); });
            return;
        }
        if (ran >= steps.size())
            return;
        // ran is counted before the step runs, so a step that ends the wait still counts. For
        // example, "untouched text, then the close" ends with ran == 1.
        steps[ran++](s);
        QTimer::singleShot(0, this, [this] { next(); });
    }
};

// Counts the main window's Show events: the refused start shows nothing.
class ShowCounter : public QObject {
public:
    int shows = 0;
    // Returns false so that the form still receives every event. The filter only counts Show
    // events.
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() == QEvent::Show)
            ++shows;
        return false;
    }
};

// The whole text is typed into the box in one step, by key clicks one character after another.
Script::Step type(const QString &text)
{
    return [text](TSplashForm *s) { QTest::keyClicks(s->edit(), text); };
}

Script::Step key(Qt::Key k)
{
    return [k](TSplashForm *s) { QTest::keyClick(s->edit(), k); };
}

// Closes the password window the way the user would. The cases expect this to end the wait,
// refused unless a right code already ended it.
Script::Step closeWindow()
{
    return [](TSplashForm *s) { s->close(); };
}

// In which pass of the wait (counted by the dispatcher's wake-ups) the posted
// key and the close were handled.
struct SamePassProbe : QObject {
    // Incremented by the dispatcher's awake connection in waitForTheCode, so it numbers the passes
    // of the wait.
    int passes = 0;
    // Stays -1 until a KeyPress is filtered. After that it holds the pass of the latest key press,
    // so typed keys before the posted one are overwritten.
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
// The step lambdas cannot capture a test's local probe, so each case sets this pointer before its
// steps run. The object it points to must live as long as the case.
SamePassProbe *probe = nullptr;

// The last key of the code and the close of the window reach the wait together.
Script::Step lastKeyAndClose(QChar c)
{
    // Posts the press, the release and a queued close in that order, all from one step. All three
    // then wait in the queue together and are delivered in the same pass. For the digit '7',
    // c.unicode() is 0x37, which is the value of Qt::Key_7.
    return [c](TSplashForm *s) {
        s->edit()->installEventFilter(probe);
        s->installEventFilter(probe);
        QCoreApplication::postEvent(s->edit(), new QKeyEvent(QEvent::KeyPress, Qt::Key(c.unicode()), Qt::NoModifier, QString(c)));
        QCoreApplication::postEvent(s->edit(), new QKeyEvent(QEvent::KeyRelease, Qt::Key(c.unicode()), Qt::NoModifier, QString(c)));
        QMetaObject::invokeMethod(s, &QWidget::close, Qt::QueuedConnection);
    };
}

// What a settings file holds in a case: nothing (no file), a folder in its
// place, a named pipe, a sparse file of 1 GiB, a symbolic link to a sound
// setting of its own (kLinkTarget in "elsewhere.conf" beside the settings'
// folder, mode 0640) or to /dev/zero, the settings' folder a file, or these bytes.
const QByteArray kNoFile = "<no file>";
const QByteArray kFolder = "<folder>";
const QByteArray kFifo = "<named pipe>";
const QByteArray kHuge = "<sparse 1 GiB>";
const QByteArray kLink = "<link to a setting>";
const QByteArray kLinkToZero = "<link to /dev/zero>";
const QByteArray kFolderIsAFile = "<the folder a file>";
// The bytes of the link's target: a code in the clear. The row "a link to a sound setting" expects
// 6120 to match, and state() compares the target with these exact bytes.
const QByteArray kLinkTarget = "[General]\nAccessCode=6120\n";
// 2^30 = 1073741824 bytes, the size the damage message is expected to quote.
constexpr qint64 kHugeSize = qint64(1) << 30;

// The value is quoted because a hash holds commas (m=…,t=…,p=…). Unquoted, QSettings would read
// those commas as a list of strings.
QByteArray settingWith(const QByteArray &value)
{
    return "[General]\nAccessCode=\"" + value + "\"\n";
}

// A hash of code at the cost that older versions wrote (64 MiB, 2 passes).
QByteArray oldCostHash(const char *code)
{
    // crypto_pwhash_STRBYTES is the largest encoded hash, terminator included. The function
    // returns an empty array when hashing fails.
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(out, code, std::strlen(code), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                          crypto_pwhash_MEMLIMIT_INTERACTIVE)
        != 0)
        return {};
    return QByteArray(out);
}

// A sound hash with other cost parameters written into it.
QByteArray withCost(const QByteArray &hash, const QByteArray &cost)
{
    QByteArray out = hash;
    // The +1 skips the '$' so that start points at 'm'. end is the '$' that begins the salt. In
    // "$argon2id$v=19$m=65536,t=2,p=1$salt$hash", only "m=65536,t=2,p=1" is replaced; salt and
    // hash stay as they were.
    const qsizetype start = out.indexOf("$m=") + 1;
    const qsizetype end = out.indexOf('$', start);
    return out.replace(start, end - start, cost);
}

QString linkTargetOf(const QString &path)
{
    // The parent of the settings' folder. For …/lab/korvel.conf the target is …/elsewhere.conf,
    // outside the folder, so the listing check in setAccessCode still sees korvel.conf alone.
    return QFileInfo(QFileInfo(path).path()).path() + QStringLiteral("/elsewhere.conf");
}

// Declared here because state() calls it before its definition below.
mode_t modeOf(const QString &path);

// First clears whatever an earlier case left at path: a file where the folder should be, a folder,
// file, pipe or link at the path itself, and the link target. Then it builds content. It returns
// false where the system refuses a step, and the callers' QVERIFY stops the case.
bool place(const QString &path, const QByteArray &content)
{
    const QString folder = QFileInfo(path).path();
    if (QFileInfo(folder).isFile())
        QFile::remove(folder);
    QDir(path).removeRecursively();
    // On a link this removes the link itself, not its target. The target is removed on the next
    // line.
    QFile::remove(path);
    QFile::remove(linkTargetOf(path));
    // With no file, the folder may be left in place; only the setting is absent.
    if (content == kNoFile)
        return true;
    if (content == kFolderIsAFile)
        return QDir(folder).removeRecursively() && labtest::writeBytes(folder, "not a folder");
    if (!QDir().mkpath(folder))
        return false;
    if (content == kFolder)
        return QDir().mkpath(path);
    if (content == kFifo)
        return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
    // resize() grows the new, empty file without writing its bytes, so the 1 GiB costs no writing.
    if (content == kHuge) {
        QFile f(path);
        return f.open(QIODevice::WriteOnly) && f.resize(kHugeSize);
    }
    if (content == kLinkToZero)
        return QFile::link(QStringLiteral("/dev/zero"), path);
    // The target is given mode 0640 before the link is made, so that state() can detect a write
    // through the link by a change of content or of mode.
    if (content == kLink)
        return labtest::writeBytes(linkTargetOf(path), kLinkTarget)
               && QFile::setPermissions(linkTargetOf(path), QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                                | QFileDevice::ReadGroup)
               && QFile::link(linkTargetOf(path), path);
    // Any other content is written as it is. An empty QByteArray gives an empty file.
    return labtest::writeBytes(path, content);
}

// What is at path, in the terms of place(); a link whose target changed in
// content or mode is told apart.
QByteArray state(const QString &path)
{
    // The order of the checks matters. QFileInfo follows links for isDir, exists and size, so
    // links are told apart first. A file in place of the folder is checked before anything inside
    // that folder.
    const QFileInfo info(path);
    if (QFileInfo(info.path()).isFile())
        return kFolderIsAFile;
    if (info.isSymLink()) {
        if (info.symLinkTarget() == QLatin1String("/dev/zero"))
            return kLinkToZero;
        const bool untouched = info.symLinkTarget() == linkTargetOf(path)
                            && labtest::readBytes(linkTargetOf(path)) == kLinkTarget
                            && modeOf(linkTargetOf(path)) == 0640;
        return untouched ? kLink : QByteArray("<link, its target changed>");
    }
    if (info.isDir())
        return kFolder;
    struct stat st {};
    // lstat finds a named pipe without opening it, so the check cannot block waiting for a writer.
    if (::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISFIFO(st.st_mode))
        return kFifo;
    // A file of exactly kHugeSize is reported by its size, so 1 GiB is never read.
    if (info.exists() && info.size() == kHugeSize)
        return kHuge;
    // An empty existing file gives an empty array, which equals the content of the "empty file"
    // rows.
    return info.exists() ? labtest::readBytes(path) : kNoFile;
}

// stat follows links, so a link reports the mode of its target. 07777 keeps the permission, set-id
// and sticky bits and drops the file type. The result is 0 when stat fails.
mode_t modeOf(const QString &path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// The output of `korvel --set-access-code` given `input` on its terminal.
int setCodeWith(const QByteArray &input, AccessCode::Scope scope, QByteArray &said)
{
    // A copy, whose data() gives the writable buffer that fmemopen takes.
    QByteArray in = input;
    // Empty input is read from /dev/null, which gives end of file at once, as a terminal that
    // sends nothing would.
    std::FILE *inFile = in.isEmpty() ? std::fopen("/dev/null", "r") : ::fmemopen(in.data(), std::size_t(in.size()), "r");
    char *buffer = nullptr;
    std::size_t size = 0;
    // open_memstream sets buffer and size only on fflush or fclose, so they are read after the
    // fclose below, and the buffer is freed afterwards.
    std::FILE *outFile = ::open_memstream(&buffer, &size);
    const int rc = korvel::setAccessCodeFromTerminal(inFile, outFile, scope);
    std::fclose(inFile);
    std::fclose(outFile);
    said = QByteArray(buffer, qsizetype(size));
    std::free(buffer);
    return rc;
}

} // namespace

// Needed so that addColumn and QFETCH can carry these types through the data tables.
Q_DECLARE_METATYPE(QList<Script::Step>)
Q_DECLARE_METATYPE(AccessCode::Scope)

class TestAccess : public QObject {
    Q_OBJECT

    QTemporaryDir settingsDir;
    // A fresh lab folder for each case, made in init() and dropped in cleanup().
    std::unique_ptr<labtest::ScopedLabFolder> lab;
    // The path AccessCode used before initTestCase redirected it. It is put back afterwards, and
    // setAccessCodeProgram checks it for a real system-wide setting.
    QString systemPathBefore;
    QByteArray configHomeBefore;
    // Tells "unset" from "set but empty", so that cleanupTestCase restores XDG_CONFIG_HOME
    // exactly.
    bool hadConfigHome = false;

    // With the user-scope path redirected to settingsDir, QSettings for organisation "lab" and
    // application "korvel" resolves here. initTestCase checks that AccessCode agrees.
    QString settingsFile() const { return settingsDir.filePath(QStringLiteral("lab/korvel.conf")); }
    QString systemFile() const { return settingsDir.filePath(QStringLiteral("system/lab/korvel.conf")); }

private slots:
    // The environment and the QSettings paths are set first, so that AccessCode's path, asked
    // last, already follows them.
    void initTestCase()
    {
        // The user's own settings and the machine's are never read or written here.
        hadConfigHome = qEnvironmentVariableIsSet("XDG_CONFIG_HOME");
        configHomeBefore = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(settingsDir.path()));
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsDir.path());
        QSettings::setPath(QSettings::NativeFormat, QSettings::SystemScope, settingsDir.filePath(QStringLiteral("system")));
        systemPathBefore = AccessCode::setSystemSettingsPath(systemFile());
        // If AccessCode's user path did not follow the redirect, later cases would write the real
        // file. The case stops here instead.
        QCOMPARE(AccessCode::settingsPath(AccessCode::Scope::User), settingsFile());
    }
    void cleanupTestCase()
    {
        AccessCode::setSystemSettingsPath(systemPathBefore);
        if (hadConfigHome)
            qputenv("XDG_CONFIG_HOME", configHomeBefore);
        else
            qunsetenv("XDG_CONFIG_HOME");
    }
    // Each case starts with neither settings file present and with a fresh lab folder.
    void init()
    {
        QVERIFY(place(settingsFile(), kNoFile));
        QVERIFY(place(systemFile(), kNoFile));
        lab = std::make_unique<labtest::ScopedLabFolder>();
    }
    void cleanup() { lab.reset(); }

    // Only exactly four ASCII digits pass. Digits of other scripts, blanks, signs and the box's
    // initial text (see passwordWindow) are refused.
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

    // The repeated match of "2847" shows that a check does not change the code. The last check
    // shows that reading creates no settings file.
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
        // The same file as settingsFile(), read through QSettings to see the raw stored value.
        const QString stored = QSettings(QStringLiteral("lab"), QStringLiteral("korvel")).value(QStringLiteral("AccessCode")).toString();
        QVERIFY(stored.startsWith(QStringLiteral("$argon2id$")));
        QVERIFY(stored != QStringLiteral("0419"));
        const AccessCode code = AccessCode::fromSettings();
        QVERIFY(code.matches(QStringLiteral("0419")));
        QVERIFY(!code.matches(QStringLiteral("2847")));
        // Salted: the same code gives another hash each time.
        QVERIFY(AccessCode::hashOf(QStringLiteral("0419")) != AccessCode::hashOf(QStringLiteral("0419")));
    }

    // What each settings file holds, and what the check then does: the one
    // code it takes, or (the setting damaged) no code at all and a message that
    // names the file to mend and the command that mends it.
    void settings_data()
    {
        QTest::addColumn<QByteArray>("system");
        QTest::addColumn<QByteArray>("user");
        QTest::addColumn<QString>("code");
        // "user", "system", or empty when the setting in force is sound.
        QTest::addColumn<QString>("damagedFile");
        QTest::addColumn<QString>("says"); // what the damage message says beside the file and the command

        // Hashed once per table. Each call draws a new salt, so these are different from hashes
        // made elsewhere.
        const QByteArray h0419 = AccessCode::hashOf(QStringLiteral("0419"));
        const QByteArray h5031 = AccessCode::hashOf(QStringLiteral("5031"));
        QTest::newRow("none: the default") << kNoFile << kNoFile << "2847" << "" << "";
        QTest::newRow("user: a hash") << kNoFile << settingWith(h0419) << "0419" << "" << "";
        QTest::newRow("user: a hash of the older cost") << kNoFile << settingWith(oldCostHash("0419")) << "0419" << "" << "";
        QTest::newRow("user: four digits in the clear") << kNoFile << QByteArray("[General]\nAccessCode=0419\n") << "0419" << "" << "";
        QTest::newRow("user: a folder in its place") << kNoFile << kFolder << "" << "user" << "is a folder, not a file (remove or rename it first)";
        // Since 151 is odd, (i*151+7)%256 runs through all 256 byte values in each block of 256.
        // The 512 bytes therefore hold every value twice, zero and newline among them. The first
        // three are 7, 158 and 53.
        QByteArray noise(512, 0);
        for (int i = 0; i < noise.size(); ++i)
            noise[i] = char((i * 151 + 7) % 256);
        // An empty "says" is found in any text, so these rows check only the file and the command
        // named.
        QTest::newRow("user: random bytes") << kNoFile << noise << "" << "user" << "";
        QTest::newRow("user: an empty file") << kNoFile << QByteArray() << "" << "user" << "";
        QTest::newRow("user: another key only") << kNoFile << QByteArray("[General]\nCode=0419\n") << "" << "user" << "";
        QTest::newRow("user: a word") << kNoFile << settingWith("letmein") << "" << "user" << "";
        QTest::newRow("user: three digits in the clear") << kNoFile << QByteArray("[General]\nAccessCode=041\n") << "" << "user" << "";
        QTest::newRow("user: a hash cut short") << kNoFile << settingWith(h0419.left(h0419.size() - 20)) << "" << "user" << "";
        QTest::newRow("user: a hash cut by a character") << kNoFile << settingWith(h0419.left(h0419.size() - 1)) << "" << "user" << "";
        QTest::newRow("user: a hash with a character added") << kNoFile << settingWith(h0419 + "A") << "" << "user" << "";
        QTest::newRow("user: another algorithm") << kNoFile << settingWith(QByteArray(h0419).replace("argon2id", "argon2i")) << "" << "user" << "";
        // m is in KiB: 4194304 KiB is 4 GiB. The setting is refused as damaged rather than run.
        QTest::newRow("user: 4 GiB asked per check")
            << kNoFile << settingWith(withCost(h0419, "m=4194304,t=2,p=1")) << "" << "user" << "";
        QTest::newRow("user: a thousand passes asked")
            << kNoFile << settingWith(withCost(h0419, "m=256,t=1000,p=1")) << "" << "user" << "";
        QTest::newRow("user: four lanes asked") << kNoFile << settingWith(withCost(h0419, "m=256,t=1,p=4")) << "" << "user" << "";
        QTest::newRow("system: over the default") << settingWith(h5031) << kNoFile << "5031" << "" << "";
        QTest::newRow("system: over the user's") << settingWith(h5031) << settingWith(h0419) << "5031" << "" << "";
        QTest::newRow("system: four digits in the clear") << QByteArray("[General]\nAccessCode=5031\n") << settingWith(h0419) << "5031" << "" << "";
        // A damaged system setting is not skipped in favour of the user's sound one. No code at
        // all is in force.
        QTest::newRow("system: damaged, over a sound user's") << noise << settingWith(h0419) << "" << "system" << "";
        QTest::newRow("system: a folder in its place") << kFolder << kNoFile << "" << "system" << "";
        // Only a regular file of at most kMaxSettingsBytes is read: a sound
        // setting that comments make longer is refused whole.
        const QByteArray sound = settingWith(h0419);
        // Builds a file of exactly size bytes. Lines of "; " plus 60 x's are cut to size - S - 1
        // bytes, where S is the length of sound; one newline and sound follow. The newline ends a
        // comment line the cut may have left open, so [General] starts its own line.
        const auto padded = [&](qsizetype size) {
            QByteArray comments;
            while (comments.size() + sound.size() < size)
                comments += QByteArray("; ").append(QByteArray(60, 'x')).append('\n');
            comments.truncate(size - sound.size() - 1);
            return comments + "\n" + sound;
        };
        QTest::newRow("user: at the size bound") << kNoFile << padded(AccessCode::kMaxSettingsBytes) << "0419" << "" << "";
        QTest::newRow("user: a byte past the size bound")
            << kNoFile << padded(AccessCode::kMaxSettingsBytes + 1) << "" << "user" << "far larger than an access code setting ever is (4097 bytes, at most 4096)";
        // A sparse 1 GiB file is refused by its size, not by reading it.
        QTest::newRow("user: a sparse file of 1 GiB") << kNoFile << kHuge << "" << "user" << "(1073741824 bytes, at most 4096)";
        // For reading, a link to a sound setting is followed, and the target's code is in force.
        QTest::newRow("user: a link to a sound setting") << kNoFile << kLink << "6120" << "" << "";
        QTest::newRow("user: a link to /dev/zero") << kNoFile << kLinkToZero << "" << "user" << "is not a regular file (it is a device)";
        QTest::newRow("user: its folder a file") << kNoFile << kFolderIsAFile << "" << "user" << "is a file, not a folder (remove or rename it first)";
        QTest::newRow("system: a sparse file of 1 GiB, over a sound user's") << kHuge << sound << "" << "system" << "";
    }
    void settings()
    {
        QFETCH(QByteArray, system);
        QFETCH(QByteArray, user);
        QFETCH(QString, code);
        QFETCH(QString, damagedFile);
        QFETCH(QString, says);
        QVERIFY(place(systemFile(), system));
        QVERIFY(place(settingsFile(), user));

        const AccessCode inForce = AccessCode::fromSettings();
        QVERIFY2(inForce.damage().contains(says), qPrintable(inForce.damage()));
        // Every candidate code is tried, and only the row's code may match. An empty code means
        // none matches.
        for (const char *tried : {"2847", "0419", "5031", "0000", "6120"})
            QCOMPARE(inForce.matches(QString::fromLatin1(tried)), code == QLatin1String(tried));
        QCOMPARE(inForce.isDamaged(), !damagedFile.isEmpty());
        if (!damagedFile.isEmpty()) {
            const bool sys = damagedFile == QLatin1String("system");
            QVERIFY2(inForce.damage().contains(sys ? systemFile() : settingsFile()), qPrintable(inForce.damage()));
            QVERIFY2(inForce.damage().contains(sys ? QStringLiteral("sudo korvel --set-access-code --system")
                                                   : QStringLiteral("korvel --set-access-code")),
                     qPrintable(inForce.damage()));
        }
        // Reading changes nothing.
        QCOMPARE(state(systemFile()), system);
        QCOMPARE(state(settingsFile()), user);
    }

    // The password window with a damaged setting: the message below the box,
    // every code refused, and the close ends the check as always.
    void damagedSettingInThePasswordWindow()
    {
        QVERIFY(place(settingsFile(), kFolder));
        TForm1 form;
        QString shown;
        bool fits = false;
        Script script;
        // Types the default code, which must not pass while the setting is damaged. The next step
        // checks that the message label lies inside the window, is tall enough for every line of
        // its wrapped text, and does not overlap the box. Then the window is closed.
        script.steps = {type(QStringLiteral("2847")), [&](TSplashForm *s) {
                            QLabel *label = s->damageLabel();
                            shown = label->isVisible() ? label->text() : QString();
                            fits = s->rect().contains(label->geometry())
                                && label->heightForWidth(label->width()) <= label->height()
                                && !label->geometry().intersects(s->edit()->geometry());
                            labtest::saveScreenshot(s->grab().toImage(),
                                                    QStringLiteral(KORVEL_BINARY_DIR "/korvel-damaged-setting.png"));
                        },
                        closeWindow()};
        script.start();
        // The close ends the check refused. ran == 3 shows that typing 2847 never ended the wait.
        QVERIFY(!form.FormCreate());
        QCOMPARE(script.ran, 3);
        QVERIFY2(shown.contains(settingsFile()) && shown.contains(QStringLiteral("korvel --set-access-code")), qPrintable(shown));
        QVERIFY(fits);
        QCOMPARE(state(settingsFile()), kFolder);
    }

    // A right entry stores a code in the clear or of the older cost again as a
    // hash of ours, with the user's file readable by the user alone; a wrong
    // entry, or our own hash, leaves the file as it was.
    void renewedAtTheFirstRightEntry_data()
    {
        QTest::addColumn<QByteArray>("user");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("renewed");
        QTest::newRow("in the clear, right") << QByteArray("[General]\nAccessCode=0419\n") << "0419" << true;
        QTest::newRow("in the clear, wrong") << QByteArray("[General]\nAccessCode=0419\n") << "0418" << false;
        QTest::newRow("older cost, right") << settingWith(oldCostHash("0419")) << "0419" << true;
        QTest::newRow("our cost, right") << settingWith(AccessCode::hashOf(QStringLiteral("0419"))) << "0419" << false;
    }
    void renewedAtTheFirstRightEntry()
    {
        QFETCH(QByteArray, user);
        QFETCH(QString, typed);
        QFETCH(bool, renewed);
        QVERIFY(place(settingsFile(), user));
        // The file is made readable by all first, so that the 0600 check below shows that renewing
        // narrowed it.
        QVERIFY(QFile::setPermissions(settingsFile(), QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                          | QFileDevice::ReadGroup | QFileDevice::ReadOther));
        TForm1 form;
        Script script;
        script.steps = {type(typed), closeWindow()};
        script.start();
        // Access is granted only when typed is 0419; the wrong row types 0418.
        QCOMPARE(form.FormCreate(), typed == QLatin1String("0419"));
        // Unrenewed rows, our own hash included, leave the file byte for byte.
        if (!renewed) {
            QCOMPARE(state(settingsFile()), user);
            return;
        }
        const QString stored = QSettings(settingsFile(), QSettings::IniFormat).value(QStringLiteral("AccessCode")).toString();
        // m= is written in KiB, hence kMemLimit / 1024. The stored hash must carry our own cost
        // parameters.
        QVERIFY2(stored.startsWith(QStringLiteral("$argon2id$v=19$m=%1,t=%2,p=1$")
                                       .arg(AccessCode::kMemLimit / 1024).arg(AccessCode::kOpsLimit)),
                 qPrintable(stored));
        // The clear code is gone from the file's bytes.
        QVERIFY(!labtest::readBytes(settingsFile()).contains("0419"));
        QCOMPARE(modeOf(settingsFile()), mode_t(0600));
        QVERIFY(AccessCode::fromSettings().matches(QStringLiteral("0419")));
    }

    void passwordWindow()
    {
        TSplashForm splash;
        const korveltest::SplashControls ui(splash);
        QCOMPARE(splash.windowTitle(), QStringLiteral("Ввод пароля"));
        QCOMPARE(splash.pos(), QPoint(192, 107));
        QCOMPARE(ui.Label1->text(), QStringLiteral("Введите пароль :"));
        // The box starts with this text, shown masked because of Password echo mode.
        QCOMPARE(splash.edit()->text(), QStringLiteral("617124030289"));
        QCOMPARE(splash.edit()->echoMode(), QLineEdit::Password);
        QCOMPARE(splash.edit()->geometry(), QRect(200, 58, 273, 32));
        QCOMPARE(ui.Label1->font().pixelSize(), 24);
        QVERIFY(ui.Label1->font().bold() && ui.Label1->font().italic());
        QCOMPARE(splash.edit()->font().pixelSize(), 19);
        // The label's text fits its width in its own bold italic font.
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
        // Typing 2847 alone grants access. The close step never runs, so stepsRun is 1.
        QTest::newRow("the code ends the wait without Enter")
            << QList<Script::Step>{type(QStringLiteral("2847")), closeWindow()} << true << 1;
        // Backspace turns "2847x" into "2847", which ends the wait at step 2; the close is never
        // reached.
        QTest::newRow("the code and a character, then deleting it")
            << QList<Script::Step>{type(QStringLiteral("2847x")), key(Qt::Key_Backspace), closeWindow()} << true << 2;
        QTest::newRow("the code and a character, then the close")
            << QList<Script::Step>{type(QStringLiteral("28470")), closeWindow()} << false << 2;
        QTest::newRow("a blank before the code")
            << QList<Script::Step>{type(QStringLiteral(" 2847")), closeWindow()} << false << 2;
        QTest::newRow("a blank after the code")
            << QList<Script::Step>{type(QStringLiteral("2847 ")), closeWindow()} << false << 2;
        QTest::newRow("a wrong code") << QList<Script::Step>{type(QStringLiteral("2848")), closeWindow()} << false << 2;
        // When the last key and the close arrive in the same pass, the key decides and access is
        // granted. The third step never runs.
        QTest::newRow("the last key and the close in one pass")
            << QList<Script::Step>{type(QStringLiteral("284")), lastKeyAndClose(QLatin1Char('7')), closeWindow()} << true << 2;
        // Enter changes nothing. The "7" typed afterwards completes 2847 at step 3, with no close
        // at all.
        QTest::newRow("Enter does nothing")
            << QList<Script::Step>{type(QStringLiteral("284")), key(Qt::Key_Return), type(QStringLiteral("7"))} << true << 3;
    }
    void waitForTheCode()
    {
        QFETCH(QList<Script::Step>, steps);
        QFETCH(bool, granted);
        QFETCH(int, stepsRun);
        // Records any message box asked for. The check must ask for none.
        labtest::DialogRecorder dialogs;
        SamePassProbe passes;
        probe = &passes;
        // Each wake-up of the dispatcher counts one pass. The connection takes passes as its
        // context, so it is dropped when passes goes at the end of the case.
        connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::awake, &passes, [&] { ++passes.passes; });
        TForm1 form;
        ShowCounter counter;
        // Counts Show events of the main window. None may arrive during the check, whatever its
        // outcome.
        form.installEventFilter(&counter);
        Script script;
        script.steps = steps;
        script.start();

        // FormCreate runs the wait and returns whether access was granted.
        QCOMPARE(form.FormCreate(), granted);

        QCOMPARE(script.ran, stepsRun);
        // Only for the same-pass row: closePass > 0 shows the close was seen, and the equal pass
        // numbers show that the key came in that same pass.
        if (QByteArray(QTest::currentDataTag()).contains("one pass")) {
            QVERIFY(passes.closePass > 0);
            QCOMPARE(passes.keyPass, passes.closePass);
        }
        QCOMPARE(counter.shows, 0);
        QVERIFY(!shownSplash());
        QVERIFY(dialogs.requests.isEmpty());
        // The check leaves nothing behind in the current folder.
        QCOMPARE(QDir::current().entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
        if (granted) {
            // The password window is gone and the set-up ran.
            QVERIFY(form.findChildren<TSplashForm *>().isEmpty());
            const korveltest::Form1Controls ui(form);
            // On a grant the set-up has run: the first tab is active and BBOpenF can be seen.
            QCOMPARE(ui.PC1->activePageIndex(), 0);
            QVERIFY(ui.BBOpenF->isVisibleTo(&form));
        }
    }

    // A shown main window after the close and the last key in one pass stays up:
    // the close of the password window does not end the program.
    void mainWindowRunsAfterTheSamePassCase()
    {
        // The step watches the key and the close through the probe: one that
        // lives as long as this case.
        SamePassProbe passes;
        // Set before the steps run, since lastKeyAndClose installs whatever probe points at.
        probe = &passes;
        TForm1 form;
        Script script;
        script.steps = {type(QStringLiteral("284")), lastKeyAndClose(QLatin1Char('7'))};
        script.start();
        QVERIFY(form.FormCreate());
        form.show();
        bool shownInLoop = false;
        // Runs once exec() has started its loop. It records whether the main window was still up,
        // then closes it, which ends the loop.
        QTimer::singleShot(0, &form, [&] {
            shownInLoop = form.isVisible();
            form.close();
        });
        // exec() returns 0 after the form's close ends the loop, and shownInLoop shows the window
        // was still visible when the loop began.
        QCOMPARE(QApplication::exec(), 0);
        QVERIFY(shownInLoop);
    }

    // `korvel --set-access-code [--system]` with what the teacher types: the
    // current code first (none asked while the setting is missing from the
    // system scope or damaged), then the new one twice.
    void setAccessCode_data()
    {
        QTest::addColumn<AccessCode::Scope>("scope");
        QTest::addColumn<QByteArray>("system");
        QTest::addColumn<QByteArray>("user");
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("said");

        const auto user = AccessCode::Scope::User;
        const auto sys = AccessCode::Scope::System;
        const QByteArray h0419 = settingWith(AccessCode::hashOf(QStringLiteral("0419")));
        QTest::newRow("the default, then the same code twice") << user << kNoFile << kNoFile << QByteArray("2847\n5031\n5031\n") << 0 << "changed";
        QTest::newRow("the setting's code, then the new") << user << kNoFile << h0419 << QByteArray("0419\n5031\n5031\n") << 0 << "changed";
        QTest::newRow("a code in the clear, then the new")
            << user << kNoFile << QByteArray("[General]\nAccessCode=0419\n") << QByteArray("0419\n5031\n5031\n") << 0 << "changed";
        QTest::newRow("a wrong current code") << user << kNoFile << kNoFile << QByteArray("2848\n5031\n5031\n") << 1 << "not the current";
        // With a setting present, the default code no longer counts as the current one.
        QTest::newRow("the default while a setting exists") << user << kNoFile << h0419 << QByteArray("2847\n5031\n5031\n") << 1 << "not the current";
        // Empty input: no current code could be read.
        QTest::newRow("no current code") << user << kNoFile << kNoFile << QByteArray() << 1 << "no code";
        QTest::newRow("three digits") << user << kNoFile << kNoFile << QByteArray("2847\n503\n503\n") << 1 << "exactly 4";
        QTest::newRow("five digits") << user << kNoFile << kNoFile << QByteArray("2847\n50311\n50311\n") << 1 << "exactly 4";
        QTest::newRow("a letter") << user << kNoFile << kNoFile << QByteArray("2847\n50a1\n50a1\n") << 1 << "exactly 4";
        QTest::newRow("a blank after") << user << kNoFile << kNoFile << QByteArray("2847\n5031 \n5031 \n") << 1 << "exactly 4";
        QTest::newRow("two different entries") << user << kNoFile << kNoFile << QByteArray("2847\n5031\n5032\n") << 1 << "differ";
        QTest::newRow("no second entry") << user << kNoFile << kNoFile << QByteArray("2847\n5031\n") << 1 << "no code";
        // With a damaged setting no current code is asked, so the input starts with the new code.
        QTest::newRow("a damaged setting is replaced") << user << kNoFile << QByteArray("\x01\xfe garbage") << QByteArray("5031\n5031\n") << 0 << "damaged";
        QTest::newRow("a folder in place of the setting")
            << user << kNoFile << kFolder << QByteArray("5031\n5031\n") << 1 << "cannot be written: it is a folder";
        // Never written through a link: refused before anything is asked, the
        // link and its target as they were.
        QTest::newRow("a link in place of the setting")
            << user << kNoFile << kLink << QByteArray("6120\n5031\n5031\n") << 1 << "is a symbolic link";
        QTest::newRow("a link to /dev/zero in place of the setting")
            << user << kNoFile << kLinkToZero << QByteArray("5031\n5031\n") << 1 << "is a symbolic link";
        QTest::newRow("system: a link in place of the setting")
            << sys << kLink << kNoFile << QByteArray("6120\n5031\n5031\n") << 1 << "is a symbolic link";
        QTest::newRow("the settings folder a file")
            << user << kNoFile << kFolderIsAFile << QByteArray("5031\n5031\n") << 1 << "is a file, not a folder. Remove or rename it";
        QTest::newRow("a settings file past the size bound is replaced")
            << user << kNoFile << kHuge << QByteArray("5031\n5031\n") << 0 << "damaged";
        // A change in user scope is refused while a system-wide setting exists, and the message
        // points to --system.
        QTest::newRow("the system-wide setting decides") << user << h0419 << kNoFile << QByteArray("0419\n5031\n5031\n") << 1 << "--system";
        // The first system setting asks for no current code, although the user has one.
        QTest::newRow("system: the first setting") << sys << kNoFile << h0419 << QByteArray("5031\n5031\n") << 0 << "changed";
        QTest::newRow("system: the current code first") << sys << h0419 << kNoFile << QByteArray("0419\n5031\n5031\n") << 0 << "changed";
        QTest::newRow("system: a wrong current code") << sys << h0419 << kNoFile << QByteArray("2847\n5031\n5031\n") << 1 << "not the current";
    }
    void setAccessCode()
    {
        QFETCH(AccessCode::Scope, scope);
        QFETCH(QByteArray, system);
        QFETCH(QByteArray, user);
        QFETCH(QByteArray, input);
        QFETCH(int, exitCode);
        QFETCH(QString, said);
        QVERIFY(place(systemFile(), system));
        QVERIFY(place(settingsFile(), user));
        // Compared after a failed change, to show that the failure left the setting's state as it
        // was.
        const bool wasDamaged = AccessCode::fromSettings().isDamaged();

        QByteArray output;
        QCOMPARE(setCodeWith(input, scope, output), exitCode);
        QVERIFY2(output.contains(said.toUtf8()), output.constData());
        // The typed digits are never shown.
        for (const char *digits : {"5031", "503", "0419", "2847", "6120"})
            QVERIFY2(!output.contains(digits), output.constData());
        // The file the chosen scope writes.
        const QString written = scope == AccessCode::Scope::System ? systemFile() : settingsFile();
        if (exitCode != 0) {
            // A change that fails never claimed to replace anything.
            QVERIFY2(!output.contains("replaced"), output.constData());
            QCOMPARE(state(systemFile()), system);
            QCOMPARE(state(settingsFile()), user);
            QCOMPARE(AccessCode::fromSettings().isDamaged(), wasDamaged);
            return;
        }
        // The new file took the setting's name: nothing else is left beside it.
        QCOMPARE(QDir(QFileInfo(written).path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                 QStringList{QStringLiteral("korvel.conf")});
        QVERIFY(QFileInfo(written).isFile() && !QFileInfo(written).isSymLink());
        QVERIFY(!labtest::readBytes(written).contains("5031"));
        // System scope is written 0644 and user scope 0600.
        QCOMPARE(modeOf(written), scope == AccessCode::Scope::System ? mode_t(0644) : mode_t(0600));
        const AccessCode code = AccessCode::fromSettings();
        QVERIFY(code.matches(QStringLiteral("5031")));
        QVERIFY(!code.matches(QStringLiteral("2847")));
        QVERIFY(!code.matches(QStringLiteral("0419")));
    }

    // The program itself takes the command from its arguments and reads the
    // terminal; a wrong argument changes nothing. A named pipe in place of the
    // setting (which an open for reading would wait on for good) is damaged,
    // said so and replaced. The program runs as a process of its own with a
    // generous wait, killed if it does not end.
    void setAccessCodeProgram_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QByteArray>("user");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QByteArray>("said");
        const QStringList set{QStringLiteral("--set-access-code")};
        QTest::newRow("--set-access-code") << set << kNoFile << 0 << QByteArray("changed");
        // An unknown option ends with exit code 2 and the usage text.
        QTest::newRow("an unknown option") << QStringList{QStringLiteral("--set-access-code"), QStringLiteral("--all")}
                                           << kNoFile << 2 << QByteArray("usage");
        // The pipe is never waited on: the program reports it and exits 0 after writing the new
        // setting.
        QTest::newRow("a named pipe in place of the setting")
            << set << kFifo << 0 << QByteArray("is not a regular file (it is a named pipe)");
    }
    void setAccessCodeProgram()
    {
        QFETCH(QStringList, args);
        QFETCH(QByteArray, user);
        QFETCH(int, exitCode);
        QFETCH(QByteArray, said);
        // The child process gets only XDG_CONFIG_HOME redirected, so it would read the machine's
        // own system-wide setting. Such a machine skips the case.
        if (QFileInfo::exists(systemPathBefore))
            QSKIP("this machine has a system-wide access code setting");
        QVERIFY(place(settingsFile(), user));
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), settingsDir.path());
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(KORVEL_EXE), args);
        QVERIFY(p.waitForStarted());
        // With no setting, the default code is asked for first. Otherwise only the new code is
        // typed, twice.
        p.write(user == kNoFile ? "2847\n5031\n5031\n" : "5031\n5031\n");
        // Closing the channel gives the program end of file after the input, so it does not wait
        // for more.
        p.closeWriteChannel();
        // After 120 s the program is killed and reaped before the case fails.
        if (!p.waitForFinished(120000)) {
            p.kill();
            p.waitForFinished();
            QFAIL("the program did not end");
        }
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        // Both streams are joined, so a message is found whichever stream it went to.
        const QByteArray told = p.readAllStandardError() + p.readAllStandardOutput();
        QCOMPARE(p.exitCode(), exitCode);
        QVERIFY2(told.contains(said), told.constData());
        QVERIFY(!told.contains("5031") && !told.contains("2847"));
        if (exitCode != 0) {
            QCOMPARE(state(settingsFile()), user);
            return;
        }
        QVERIFY(QFileInfo(settingsFile()).isFile());
        QCOMPARE(modeOf(settingsFile()), mode_t(0600));
        QVERIFY(AccessCode::fromSettings().matches(QStringLiteral("5031")));
    }
};

// The plain QTEST_MAIN is used, as initTestCase redirects the settings itself.
QTEST_MAIN(TestAccess)
#include "tst_access.moc"
