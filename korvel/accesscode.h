// The teacher's access code.
//
// The code is four decimal digits. It is kept only as a salted Argon2id hash
// (libsodium's crypto_pwhash_str), never as the digits: in the user's settings
// (QSettings, organisation "lab", application "korvel", key "AccessCode"), and,
// while no setting exists, the built-in hash of the default code. The program's
// normal run only reads the setting; `korvel --set-access-code` changes it.
//
// A text matches when it equals the code whole: a text that is not exactly four
// decimal digits can never match and is not checked against the hash at all.
#pragma once

#include <QByteArray>
#include <QString>

#include <cstdio>

namespace korvel {

class AccessCode {
public:
    // The code of the settings, or the default code while none is set.
    static AccessCode fromSettings();
    explicit AccessCode(QByteArray hash);

    // True when text is the code. Remembers the last text it was asked about, so
    // asking again about an unchanged text costs nothing.
    bool matches(const QString &text) const;

    const QByteArray &hash() const { return hash_; }

    // Exactly four characters '0' to '9'.
    static bool hasCodeForm(const QString &text);
    // A new salted hash of code; code must have the code's form.
    static QByteArray hashOf(const QString &code);
    // Stores a hash as the setting; returns false when the settings could not be written.
    static bool store(const QByteArray &hash);

    static const char *const kDefaultHash;

private:
    QByteArray hash_;
    mutable QString lastText_;
    mutable bool lastAnswer_ = false;
    mutable bool asked_ = false;
};

// `korvel --set-access-code`: reads the new code twice from `in` (the terminal:
// without echo), refuses anything but four decimal digits or two different
// entries, and stores the hash. Prompts and messages go to `out`. Returns the
// exit code: 0 when the code was changed.
int setAccessCodeFromTerminal(std::FILE *in, std::FILE *out);

} // namespace korvel
