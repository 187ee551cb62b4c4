#include "accesscode.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QSettings>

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

const QString kOrganization = QStringLiteral("lab");
const QString kApplication = QStringLiteral("korvel");
const QString kKey = QStringLiteral("AccessCode");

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
    return QSettings(QSettings::NativeFormat, QSettings::UserScope, kOrganization, kApplication).fileName();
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
    code.damage_ = QStringLiteral("The access code setting %1 %2, so no code is accepted. "
                                  "Set the code again in a terminal with: %3")
                       .arg(file, why, commandFor(scope));
    return code;
}

std::optional<AccessCode> AccessCode::fromFile(Scope scope)
{
    const QString path = settingsPath(scope);
    const QByteArray native = QFile::encodeName(path);
    struct stat st {};
    if (::stat(native.constData(), &st) != 0) {
        if (errno == ENOENT)
            return std::nullopt;
        return damaged(scope, path, QStringLiteral("cannot be read (%1)").arg(QString::fromLocal8Bit(std::strerror(errno))));
    }
    if (!S_ISREG(st.st_mode))
        return damaged(scope, path, QStringLiteral("is not a file"));
    QFile probe(path);
    if (!probe.open(QIODevice::ReadOnly))
        return damaged(scope, path, QStringLiteral("cannot be read (%1)").arg(probe.errorString()));
    probe.close();

    const QSettings settings(path, QSettings::IniFormat);
    if (settings.status() != QSettings::NoError)
        return damaged(scope, path, QStringLiteral("is not a settings file"));
    const QVariant value = settings.value(kKey);
    if (!value.isValid())
        return damaged(scope, path, QStringLiteral("holds no access code"));
    const QString text = value.typeId() == QMetaType::QString ? value.toString() : QString();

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

bool AccessCode::store(const QByteArray &hash, Scope scope)
{
    const QString path = settingsPath(scope);
    // The user's file is readable by its owner alone; the system-wide one by
    // everyone, writable by root alone. A new file is made with its mode first,
    // so the hash is never readable by others for a moment.
    const mode_t mode = scope == Scope::System ? 0644 : 0600;
    const QFileInfo info(path);
    if (!info.dir().mkpath(QStringLiteral(".")))
        return false;
    if (!info.exists()) {
        const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd >= 0)
            ::close(fd);
    }
    {
        QSettings settings(path, QSettings::IniFormat);
        // The file holds nothing but the code: whatever a damaged file held goes.
        settings.clear();
        settings.setValue(kKey, QString::fromLatin1(hash));
        settings.sync();
        if (settings.status() != QSettings::NoError)
            return false;
    }
    return ::chmod(QFile::encodeName(path).constData(), mode) == 0;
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
    const AccessCode current = AccessCode::fromScope(scope);
    Wiped currentEntry, firstEntry, secondEntry;
    if (current.isDamaged()) {
        say(out, QStringLiteral("korvel: the setting %1 is damaged; it is replaced by the new code")
                     .arg(current.settingsFile()));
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
    if (!AccessCode::store(AccessCode::hashOf(code), scope)) {
        say(out, QStringLiteral("korvel: %1 cannot be written; the access code stays as it was")
                     .arg(AccessCode::settingsPath(scope)));
        return 1;
    }
    say(out, QStringLiteral("korvel: the access code is changed (%1)").arg(AccessCode::settingsPath(scope)));
    return 0;
}

} // namespace korvel
