// The teacher's access code.
//
// The code is four decimal digits. It is kept as a salted Argon2id hash
// (libsodium's crypto_pwhash_str) under the key "AccessCode" of Korvel's
// settings file (organisation "lab", application "korvel"). Two settings files
// count, in this order:
//   - the system-wide one (/etc/xdg/lab/korvel.conf), written by
//     `sudo korvel --set-access-code --system`: when it exists it alone decides,
//     so that students who share the teacher's account cannot change the code;
//   - the user's own one (~/.config/lab/korvel.conf, mode 0600), written by
//     `korvel --set-access-code`.
// While neither exists the built-in hash of the default code "2847" holds.
//
// The check fails closed: a settings file that exists but cannot be read, is
// not a regular file of at most kMaxSettingsBytes, does not hold a valid hash,
// or holds a hash whose cost is far above what we write refuses every code and
// says which file to mend and how. A setting is read without waiting (a named
// pipe in its place is refused, not waited on) and never past the bound.
// It is written as a new file beside the old one that then takes its name:
// never through a symbolic link, and never half. A setting of exactly
// four decimal digits written by hand is taken as the code itself; at the first
// right entry it is replaced by its hash, as is a hash of older, costlier
// parameters.
//
// A text matches when it equals the code whole: a text that is not exactly four
// decimal digits can never match and is not checked against the hash at all.
#pragma once

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdio>
#include <optional>

namespace korvel {

class AccessCode {
public:
    enum class Scope { User, System };

    // The code in force: the system-wide setting, else the user's, else the
    // default code.
    static AccessCode fromSettings();
    // The code of one settings file alone (the default while the file does not exist).
    static AccessCode fromScope(Scope scope);
    explicit AccessCode(QByteArray hash);

    // True when text is the code; never true while the setting is damaged.
    // Remembers the last text it was asked about, so asking again about an
    // unchanged text costs nothing.
    bool matches(const QString &text) const;

    // After a right entry: a code stored in the clear or under older hash
    // parameters is stored again as a hash of ours. Returns false when the
    // settings file could not be written (the code stays usable as it is).
    bool renewAfterMatch(const QString &text) const;

    // Why every code is refused, for the teacher; empty while the setting is sound.
    const QString &damage() const { return damage_; }
    bool isDamaged() const { return !damage_.isEmpty(); }
    // What is wrong with the file, in a few words ("holds no access code").
    const QString &damageReason() const { return reason_; }
    // The settings file the code comes from; empty for the built-in default.
    const QString &settingsFile() const { return file_; }
    Scope scope() const { return scope_; }
    const QByteArray &hash() const { return hash_; }

    // Exactly four characters '0' to '9'.
    static bool hasCodeForm(const QString &text);
    // A new salted hash of code; code must have the code's form.
    static QByteArray hashOf(const QString &code);
    // Stores a hash as the setting of a scope; returns false when the settings
    // could not be written, and then says why in `why` (the path, the reason
    // and what to do).
    static bool store(const QByteArray &hash, Scope scope = Scope::User, QString *why = nullptr);
    // Why a scope's setting cannot be written where it lies, with what to do
    // about it: a file in place of its folder, a symbolic link or a folder in
    // place of the file. Empty when nothing stands in the way.
    static QString writeProblem(Scope scope);
    // Where each scope's settings file lies.
    static QString settingsPath(Scope scope);
    // Moves the system-wide settings file (tests only); returns the path before.
    static QString setSystemSettingsPath(const QString &path);

    // The hash parameters that we write, and the most that a stored hash may ask
    // for before it is refused as damaged (memory in bytes).
    static const unsigned long long kOpsLimit;
    static const std::size_t kMemLimit;
    static const unsigned long long kMaxOpsLimit;
    static const std::size_t kMaxMemLimit;

    static const char *const kDefaultHash;

    // The largest settings file that is read: what Korvel writes is about 120
    // bytes; the rest leaves room for comments written by hand.
    static constexpr qsizetype kMaxSettingsBytes = 4096;

private:
    AccessCode() = default;
    static std::optional<AccessCode> fromFile(Scope scope);
    static AccessCode damaged(Scope scope, const QString &file, const QString &why);

    QByteArray hash_;
    QString clear_; // a code written by hand in the clear
    QString damage_;
    QString reason_;
    QString file_;
    Scope scope_ = Scope::User;
    mutable QString lastText_;
    mutable bool lastAnswer_ = false;
    mutable bool asked_ = false;
};

// `korvel --set-access-code [--system]`: asks for the current code (unless the
// setting is missing or damaged), then reads the new code twice from `in` (the
// terminal: without echo), refuses anything but four decimal digits or two
// different entries, and stores the hash in the user's or the system-wide
// settings. Prompts and messages go to `out`. Returns the exit code: 0 when the
// code was changed.
int setAccessCodeFromTerminal(std::FILE *in, std::FILE *out, AccessCode::Scope scope = AccessCode::Scope::User);

} // namespace korvel
