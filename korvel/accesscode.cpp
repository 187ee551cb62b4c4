#include "accesscode.h"

#include <QSettings>

#include <sodium.h>
#include <termios.h>
#include <unistd.h>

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

// The hash of the default code "2847".
const char *const AccessCode::kDefaultHash =
    "$argon2id$v=19$m=65536,t=2,p=1$6LZdBGCkKZwTbtFG5HRhmw$yKioNqWPmEQ3uNzFdWEl4tD4d43mlAEWeOhzz1CRQsY";

AccessCode AccessCode::fromSettings()
{
    const QSettings settings(kOrganization, kApplication);
    const QByteArray stored = settings.value(kKey).toString().toLatin1();
    return AccessCode(stored.isEmpty() ? QByteArray(kDefaultHash) : stored);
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
    if (asked_ && text == lastText_)
        return lastAnswer_;
    bool answer = false;
    if (hasCodeForm(text)) {
        const QByteArray digits = text.toLatin1();
        answer = crypto_pwhash_str_verify(hash_.constData(), digits.constData(),
                                          static_cast<unsigned long long>(digits.size())) == 0;
    }
    lastText_ = text;
    lastAnswer_ = answer;
    asked_ = true;
    return answer;
}

QByteArray AccessCode::hashOf(const QString &code)
{
    initSodium();
    if (!hasCodeForm(code))
        throw std::invalid_argument("an access code is four decimal digits");
    const QByteArray digits = code.toLatin1();
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(out, digits.constData(), static_cast<unsigned long long>(digits.size()),
                          crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE)
        != 0)
        throw std::runtime_error("out of memory while hashing the access code");
    return QByteArray(out);
}

bool AccessCode::store(const QByteArray &hash)
{
    QSettings settings(kOrganization, kApplication);
    settings.setValue(kKey, QString::fromLatin1(hash));
    settings.sync();
    return settings.status() == QSettings::NoError;
}

namespace {

// Forgets the typed code when the change ends, however it ends.
struct Wiped {
    std::string text;
    ~Wiped() { sodium_memzero(text.data(), text.size()); }
};

} // namespace

int setAccessCodeFromTerminal(std::FILE *in, std::FILE *out)
{
    initSodium();
    Wiped firstEntry, secondEntry;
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
    if (!AccessCode::store(AccessCode::hashOf(code))) {
        std::fputs("korvel: the settings cannot be written; the access code stays as it was\n", out);
        return 1;
    }
    std::fputs("korvel: the access code is changed\n", out);
    return 0;
}

} // namespace korvel
