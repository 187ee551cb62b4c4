#include "accesscode.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QStandardPaths>

#include <sodium.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <string>

namespace korvel {
namespace {

const QByteArray kKey = "AccessCode";

QString errorText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// What kind of thing is at a place that should hold a file, for a message.
QString kindOf(mode_t mode)
{
    if (S_ISDIR(mode))
        return QStringLiteral("a folder");
    if (S_ISFIFO(mode))
        return QStringLiteral("a named pipe");
    if (S_ISSOCK(mode))
        return QStringLiteral("a socket");
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return QStringLiteral("a device");
    if (S_ISLNK(mode))
        return QStringLiteral("a symbolic link");
    return QStringLiteral("not a regular file");
}

// The nearest folder above path (path itself included) that exists as
// something other than a folder: the reason a file below it cannot be reached.
QString fileInTheWay(const QString &path)
{
    for (QString p = QFileInfo(path).absolutePath(); !p.isEmpty() && p != QLatin1String("/");
         p = QFileInfo(p).absolutePath()) {
        struct stat st {};
        if (::stat(QFile::encodeName(p).constData(), &st) == 0)
            return S_ISDIR(st.st_mode) ? QString() : p;
    }
    return {};
}

// The bytes of a settings file, read only from a regular file of at most
// AccessCode::kMaxSettingsBytes: opened without waiting (a named pipe in its
// place would block an open for reading until a writer comes), checked on the
// opened file, then read up to one byte past the bound. A symbolic link is
// followed here, and what it leads to is checked the same way. Nothing when
// there is no file; `why` says what is wrong otherwise.
std::optional<QByteArray> readSettingsFile(const QString &path, QString &why, bool &missing)
{
    missing = false;
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        if (error == ENOENT) {
            missing = true;
            return std::nullopt;
        }
        if (error == ENOTDIR && !fileInTheWay(path).isEmpty())
            why = QStringLiteral("cannot be read: %1 is a file, not a folder (remove or rename it first)")
                      .arg(fileInTheWay(path));
        else
            why = QStringLiteral("cannot be read (%1)").arg(errorText(error));
        return std::nullopt;
    }
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        why = QStringLiteral("cannot be read (%1)").arg(errorText(errno));
        return std::nullopt;
    }
    if (S_ISDIR(st.st_mode)) {
        why = QStringLiteral("is a folder, not a file (remove or rename it first)");
        return std::nullopt;
    }
    if (!S_ISREG(st.st_mode)) {
        why = QStringLiteral("is not a regular file (it is %1)").arg(kindOf(st.st_mode));
        return std::nullopt;
    }
    const QString tooLarge = QStringLiteral("is far larger than an access code setting ever is (%1 bytes, at most %2)");
    if (st.st_size > AccessCode::kMaxSettingsBytes) {
        why = tooLarge.arg(st.st_size).arg(AccessCode::kMaxSettingsBytes);
        return std::nullopt;
    }
    QByteArray data(AccessCode::kMaxSettingsBytes + 1, Qt::Uninitialized);
    qsizetype got = 0;
    while (got < data.size()) {
        const ssize_t n = ::read(fd, data.data() + got, std::size_t(data.size() - got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            why = QStringLiteral("cannot be read (%1)").arg(errorText(errno));
            return std::nullopt;
        }
        if (n == 0)
            break;
        got += n;
    }
    if (got > AccessCode::kMaxSettingsBytes) { // it grew while it was read
        why = tooLarge.arg(got).arg(AccessCode::kMaxSettingsBytes);
        return std::nullopt;
    }
    data.resize(got);
    return data;
}

// The text of a value of the settings file's format (as QSettings writes and
// reads it): quoted with backslash escapes, or bare; nothing for a list (an
// unquoted comma) or a typed value ("@...").
std::optional<QString> settingText(const QByteArray &raw)
{
    const QByteArray value = raw.trimmed();
    if (value.startsWith('@'))
        return std::nullopt;
    if (!value.startsWith('"'))
        return value.contains(',') ? std::nullopt : std::optional<QString>(QString::fromUtf8(value));
    QByteArray text;
    for (qsizetype i = 1; i < value.size(); ++i) {
        const char c = value[i];
        if (c == '"')
            return value.mid(i + 1).trimmed().isEmpty() ? std::optional<QString>(QString::fromUtf8(text)) : std::nullopt;
        if (c == '\\' && i + 1 < value.size()) {
            const char e = value[++i];
            text += e == 'n' ? '\n' : e == 't' ? '\t' : e == 'r' ? '\r' : e;
            continue;
        }
        text += c;
    }
    return std::nullopt; // no closing quote
}

// The access code setting in a settings file's bytes: the key "AccessCode" of
// its [General] section (or before any section). Comment lines start with ';'
// or '#'. False when the bytes are not a settings file at all.
bool findSetting(const QByteArray &bytes, std::optional<QByteArray> &value)
{
    if (bytes.contains('\0'))
        return false;
    bool general = true;
    for (const QByteArray &rawLine : bytes.split('\n')) {
        const QByteArray line = rawLine.trimmed();
        if (line.isEmpty() || line.startsWith(';') || line.startsWith('#'))
            continue;
        if (line.startsWith('[')) {
            if (!line.endsWith(']'))
                return false;
            general = line.mid(1, line.size() - 2).trimmed().compare("General", Qt::CaseInsensitive) == 0;
            continue;
        }
        const qsizetype equals = line.indexOf('=');
        if (equals <= 0)
            return false;
        if (general && line.left(equals).trimmed() == kKey)
            value = line.mid(equals + 1);
    }
    return true;
}

void initSodium()
{
    if (sodium_init() < 0)
        throw std::runtime_error("libsodium cannot start");
}

QString &systemPath()
{
    static QString path = QLibraryInfo::path(QLibraryInfo::SettingsPath) + QStringLiteral("/lab/korvel.conf");
    return path;
}

// The whole number at text[i...] up to the first non-digit; false when there
// is none or it is absurdly long.
bool readNumber(const QByteArray &text, qsizetype &i, unsigned long long &value)
{
    const qsizetype start = i;
    value = 0;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9' && i - start < 12)
        value = value * 10 + static_cast<unsigned long long>(text[i++] - '0');
    return i > start && (i >= text.size() || text[i] < '0' || text[i] > '9');
}

bool expect(const QByteArray &text, qsizetype &i, const char *literal)
{
    const qsizetype n = qsizetype(std::strlen(literal));
    if (text.mid(i, n) != literal)
        return false;
    i += n;
    return true;
}

bool base64Run(const QByteArray &text, qsizetype &i, qsizetype n)
{
    for (qsizetype k = 0; k < n; ++k, ++i) {
        if (i >= text.size())
            return false;
        const char c = text[i];
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/'))
            return false;
    }
    return true;
}

// Why a stored text is not a hash that we verify; empty when it is one. The
// cost parameters are read before libsodium sees the text, so a tampered
// setting cannot make every check take gigabytes and seconds.
QString hashProblem(const QByteArray &hash)
{
    initSodium();
    if (hash.size() >= qsizetype(crypto_pwhash_STRBYTES))
        return QStringLiteral("holds a text that is not an access code hash");
    qsizetype i = 0;
    unsigned long long m = 0, t = 0, p = 0;
    if (!expect(hash, i, "$argon2id$v=19$m=") || !readNumber(hash, i, m) || !expect(hash, i, ",t=")
        || !readNumber(hash, i, t) || !expect(hash, i, ",p=") || !readNumber(hash, i, p) || !expect(hash, i, "$"))
        return QStringLiteral("holds a text that is not an access code hash");
    if (m > AccessCode::kMaxMemLimit / 1024 || t > AccessCode::kMaxOpsLimit || p != 1)
        return QStringLiteral("holds a hash whose cost (m=%1,t=%2,p=%3) is far above the ones Korvel writes")
            .arg(m).arg(t).arg(p);
    // libsodium writes a salt of 16 bytes and a hash of 32, in unpadded base64;
    // a shorter hash would verify no code at all.
    if (!base64Run(hash, i, 22) || !expect(hash, i, "$") || !base64Run(hash, i, 43) || i != hash.size()
        || crypto_pwhash_str_needs_rehash(hash.constData(), AccessCode::kOpsLimit, AccessCode::kMemLimit) < 0)
        return QStringLiteral("holds a text that is not an access code hash");
    return {};
}

QString commandFor(AccessCode::Scope scope)
{
    return scope == AccessCode::Scope::System ? QStringLiteral("sudo korvel --set-access-code --system")
                                              : QStringLiteral("korvel --set-access-code");
}

// One line from `in`, without its line end. With a terminal the typed
// characters are not echoed.
bool readSecretLine(std::FILE *in, std::FILE *out, const char *prompt, std::string &line)
{
    std::fputs(prompt, out);
    std::fflush(out);
    const int fd = ::fileno(in);
    termios saved {};
    const bool tty = ::isatty(fd) && ::tcgetattr(fd, &saved) == 0;
    if (tty) {
        termios quiet = saved;
        quiet.c_lflag &= ~tcflag_t(ECHO);
        quiet.c_lflag |= ECHONL;
        ::tcsetattr(fd, TCSAFLUSH, &quiet);
    }
    line.clear();
    int c;
    while ((c = std::fgetc(in)) != EOF && c != '\n')
        line += static_cast<char>(c);
    if (tty)
        ::tcsetattr(fd, TCSAFLUSH, &saved);
    else
        std::fputc('\n', out);
    return c != EOF || !line.empty();
}

} // namespace

// Ours keep one check near a millisecond, below the cost of the main window's
// first paint, so the window follows the last digit at once. A higher cost
// would buy nothing: whatever it is, ten thousand codes are tried offline in
// moments. The hashes of older versions (64 MiB, 2 passes) still verify and
// are replaced at the next right entry.
const unsigned long long AccessCode::kOpsLimit = 1;
const std::size_t AccessCode::kMemLimit = std::size_t(256) << 10;
const unsigned long long AccessCode::kMaxOpsLimit = 3;
const std::size_t AccessCode::kMaxMemLimit = std::size_t(64) << 20;

// The hash of the default code "2847".
const char *const AccessCode::kDefaultHash =
    "$argon2id$v=19$m=256,t=1,p=1$/fX7qazh8paljLMl7R8DEQ$Pn725i3PhBZ91eHiuJ8QAbBsCxvgQlDTS+e4aMsmMY0";

QString AccessCode::settingsPath(Scope scope)
{
    if (scope == Scope::System)
        return systemPath();
    // Where QSettings puts organisation "lab", application "korvel", found
    // without a QSettings object, which would read the files at once.
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/lab/korvel.conf");
}

QString AccessCode::setSystemSettingsPath(const QString &path)
{
    QString old = systemPath();
    systemPath() = path;
    return old;
}

AccessCode AccessCode::damaged(Scope scope, const QString &file, const QString &why)
{
    AccessCode code;
    code.scope_ = scope;
    code.file_ = file;
    code.reason_ = why;
    code.damage_ = QStringLiteral("The access code setting %1 %2, so no code is accepted. "
                                  "Set the code again in a terminal with: %3")
                       .arg(file, why, commandFor(scope));
    return code;
}

std::optional<AccessCode> AccessCode::fromFile(Scope scope)
{
    const QString path = settingsPath(scope);
    QString why;
    bool missing = false;
    const std::optional<QByteArray> bytes = readSettingsFile(path, why, missing);
    if (missing)
        return std::nullopt;
    if (!bytes)
        return damaged(scope, path, why);
    std::optional<QByteArray> value;
    if (!findSetting(*bytes, value))
        return damaged(scope, path, QStringLiteral("is not a settings file"));
    if (!value)
        return damaged(scope, path, QStringLiteral("holds no access code"));
    const QString text = settingText(*value).value_or(QString());

    AccessCode code;
    code.scope_ = scope;
    code.file_ = path;
    if (hasCodeForm(text)) {
        code.clear_ = text;
        return code;
    }
    const QByteArray hash = text.toLatin1();
    if (const QString problem = hashProblem(hash); !problem.isEmpty() || text.isEmpty())
        return damaged(scope, path, problem.isEmpty() ? QStringLiteral("holds no access code") : problem);
    code.hash_ = hash;
    return code;
}

AccessCode AccessCode::fromScope(Scope scope)
{
    if (std::optional<AccessCode> code = fromFile(scope))
        return *code;
    AccessCode code {QByteArray(kDefaultHash)};
    code.scope_ = scope;
    return code;
}

AccessCode AccessCode::fromSettings()
{
    if (std::optional<AccessCode> code = fromFile(Scope::System))
        return *code;
    return fromScope(Scope::User);
}

AccessCode::AccessCode(QByteArray hash) : hash_(std::move(hash))
{
    initSodium();
}

bool AccessCode::hasCodeForm(const QString &text)
{
    if (text.size() != 4)
        return false;
    for (const QChar c : text)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

bool AccessCode::matches(const QString &text) const
{
    if (isDamaged())
        return false;
    if (asked_ && text == lastText_)
        return lastAnswer_;
    bool answer = false;
    if (hasCodeForm(text)) {
        if (!clear_.isEmpty()) {
            answer = text == clear_;
        } else {
            initSodium();
            const QByteArray digits = text.toLatin1();
            answer = crypto_pwhash_str_verify(hash_.constData(), digits.constData(),
                                              static_cast<unsigned long long>(digits.size()))
                == 0;
        }
    }
    lastText_ = text;
    lastAnswer_ = answer;
    asked_ = true;
    return answer;
}

bool AccessCode::renewAfterMatch(const QString &text) const
{
    if (isDamaged() || file_.isEmpty() || !matches(text))
        return true;
    if (clear_.isEmpty() && crypto_pwhash_str_needs_rehash(hash_.constData(), kOpsLimit, kMemLimit) == 0)
        return true;
    return store(hashOf(text), scope_);
}

QByteArray AccessCode::hashOf(const QString &code)
{
    initSodium();
    if (!hasCodeForm(code))
        throw std::invalid_argument("an access code is four decimal digits");
    const QByteArray digits = code.toLatin1();
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(out, digits.constData(), static_cast<unsigned long long>(digits.size()), kOpsLimit, kMemLimit)
        != 0)
        throw std::runtime_error("out of memory while hashing the access code");
    return QByteArray(out);
}

QString AccessCode::writeProblem(Scope scope)
{
    const QString path = settingsPath(scope);
    const QString again = QStringLiteral(", then run the command again");
    if (const QString file = fileInTheWay(path); !file.isEmpty())
        return QStringLiteral("%1 cannot be written: %2 is a file, not a folder. Remove or rename it%3")
            .arg(path, file, again);
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return {};
    if (S_ISLNK(st.st_mode))
        return QStringLiteral("%1 cannot be written: it is a symbolic link (to %2), and the access code is never "
                              "written through a link. Remove the link%3")
            .arg(path, QFileInfo(path).symLinkTarget(), again);
    if (S_ISDIR(st.st_mode))
        return QStringLiteral("%1 cannot be written: it is a folder, not a file. Remove or rename it%2").arg(path, again);
    return {};
}

bool AccessCode::store(const QByteArray &hash, Scope scope, QString *why)
{
    const auto failed = [&](const QString &text) {
        if (why)
            *why = text;
        return false;
    };
    if (const QString problem = writeProblem(scope); !problem.isEmpty())
        return failed(problem);
    const QString path = settingsPath(scope);
    const QFileInfo info(path);
    const auto cannot = [&](const QString &what, int error) {
        return failed(QStringLiteral("%1 cannot be written: %2 (%3)").arg(path, what, errorText(error)));
    };
    if (!QDir().mkpath(info.absolutePath()))
        return cannot(QStringLiteral("its folder cannot be made"), errno);
    const int dir = ::open(QFile::encodeName(info.absolutePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0)
        return cannot(QStringLiteral("its folder cannot be opened"), errno);
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } dirCloser{dir};

    // The new setting goes to a file of its own in the same folder, made here
    // (never an existing one, never through a link), with its mode before a
    // byte is written: the user's file is readable by its owner alone, the
    // system-wide one by everyone and writable by root alone. Once it is on
    // the disk it takes the setting's name in one step; a link or a damaged
    // file under that name is replaced, never written into.
    const mode_t mode = scope == Scope::System ? 0644 : 0600;
    const QByteArray content = "[General]\nAccessCode=\"" + hash + "\"\n";
    const QByteArray name = QFile::encodeName(info.fileName());
    QByteArray temporary;
    int fd = -1;
    for (int attempt = 0; fd < 0 && attempt < 100; ++attempt) {
        temporary = "." + name + ".new-" + QByteArray::number(randombytes_uniform(1000000000u));
        fd = ::openat(dir, temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (fd < 0 && errno != EEXIST)
            return cannot(QStringLiteral("no new file can be made beside it"), errno);
    }
    if (fd < 0)
        return cannot(QStringLiteral("no new file can be made beside it"), EEXIST);
    int error = 0;
    if (::fchmod(fd, mode) != 0)
        error = errno;
    for (qsizetype done = 0; error == 0 && done < content.size();) {
        const ssize_t n = ::write(fd, content.constData() + done, std::size_t(content.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            error = errno;
        else
            done += n;
    }
    if (error == 0 && ::fsync(fd) != 0)
        error = errno;
    if (::close(fd) != 0 && error == 0)
        error = errno;
    if (error == 0 && ::renameat(dir, temporary.constData(), dir, name.constData()) != 0)
        error = errno;
    if (error != 0) {
        ::unlinkat(dir, temporary.constData(), 0);
        return cannot(QStringLiteral("the new setting cannot be stored"), error);
    }
    ::fsync(dir);
    return true;
}

namespace {

// Forgets the typed code when the change ends, however it ends.
struct Wiped {
    std::string text;
    ~Wiped() { sodium_memzero(text.data(), text.size()); }
};

void say(std::FILE *out, const QString &text)
{
    std::fputs(text.toLocal8Bit().constData(), out);
    std::fputc('\n', out);
}

} // namespace

int setAccessCodeFromTerminal(std::FILE *in, std::FILE *out, AccessCode::Scope scope)
{
    initSodium();
    const bool system = scope == AccessCode::Scope::System;
    if (!system) {
        const AccessCode inForce = AccessCode::fromSettings();
        if (inForce.scope() == AccessCode::Scope::System && !inForce.settingsFile().isEmpty()) {
            say(out, QStringLiteral("korvel: the system-wide setting %1 decides the access code; change it with: "
                                    "sudo korvel --set-access-code --system")
                         .arg(inForce.settingsFile()));
            return 1;
        }
    }
    // What would keep the new code from being stored is said before anything is asked.
    if (const QString problem = AccessCode::writeProblem(scope); !problem.isEmpty()) {
        say(out, QStringLiteral("korvel: %1; the access code stays as it was").arg(problem));
        return 1;
    }
    const AccessCode current = AccessCode::fromScope(scope);
    Wiped currentEntry, firstEntry, secondEntry;
    if (current.isDamaged()) {
        say(out, QStringLiteral("korvel: the setting %1 is damaged: it %2; it is replaced by the new code")
                     .arg(current.settingsFile(), current.damageReason()));
    } else if (!system || !current.settingsFile().isEmpty()) {
        std::string &typed = currentEntry.text;
        if (!readSecretLine(in, out, "Current access code: ", typed)) {
            std::fputs("korvel: no code was given; the access code stays as it was\n", out);
            return 1;
        }
        if (!current.matches(QString::fromUtf8(typed.data(), qsizetype(typed.size())))) {
            std::fputs("korvel: that is not the current access code; the access code stays as it was\n", out);
            return 1;
        }
    }
    std::string &first = firstEntry.text;
    std::string &second = secondEntry.text;
    if (!readSecretLine(in, out, "New access code (4 digits): ", first)
        || !readSecretLine(in, out, "The new access code again: ", second)) {
        std::fputs("korvel: no code was given; the access code stays as it was\n", out);
        return 1;
    }
    const QString code = QString::fromUtf8(first.data(), qsizetype(first.size()));
    if (!AccessCode::hasCodeForm(code)) {
        std::fputs("korvel: an access code is exactly 4 decimal digits; the access code stays as it was\n", out);
        return 1;
    }
    if (first != second) {
        std::fputs("korvel: the two entries differ; the access code stays as it was\n", out);
        return 1;
    }
    if (QString why; !AccessCode::store(AccessCode::hashOf(code), scope, &why)) {
        say(out, QStringLiteral("korvel: %1; the access code stays as it was").arg(why));
        return 1;
    }
    say(out, QStringLiteral("korvel: the access code is changed (%1)").arg(AccessCode::settingsPath(scope)));
    return 0;
}

} // namespace korvel
