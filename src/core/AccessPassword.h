// The password that opens the offset-calibration panel. It is a setting that an administrator
// sets for everyone: a salted PBKDF2-SHA256 hash in "AccessPassword.cfg", read from the
// installation (core/ConfigLocation.h); the clear text is never stored, logged or shown.
// Without the file the factory default applies (its hash is built in; service staff find the
// word and how to change it in the README). A file that is there but cannot be read or is not
// exactly in the format below locks the panel: no password opens it until the file is set
// again (varnek-passwd) or deleted (back to the factory password).
//
// File format (text, one "key=value" per line, each key once; blank lines and lines starting
// with '#' are allowed):
//   algorithm=pbkdf2-sha256
//   iterations=600000
//   salt=<hex, 8 to 64 bytes>
//   hash=<hex, 32 bytes>
#pragma once

#include <QByteArray>
#include <QString>

namespace varnek {

class AccessPassword {
public:
    // The work factor of new files (current guidance for PBKDF2-SHA256).
    static constexpr int kIterations = 600000;
    // What a file may ask for: older files used 20000; the upper bound keeps one check below
    // about a second, whatever a damaged or hostile file says.
    static constexpr int kMinIterations = 1000;
    static constexpr int kMaxIterations = 1000000;

    enum class State {
        Factory,  // no file: the factory password
        Stored,   // the file's password
        Damaged,  // a file that cannot be used: no password opens the panel
    };

    AccessPassword();

    // Reads the setting: a missing file gives the factory password, a file that is there but
    // unreadable or malformed gives State::Damaged.
    void Load(const QString& filePath);
    // Stores a new password as a fresh salted hash with `iterations` (tests pass fewer to stay
    // fast), in a file that every operator's program can read. Returns false if the file cannot
    // be written or `filePath` is a symbolic link, which is never written through.
    bool Store(const QString& filePath, const QString& newPassword, int iterations = kIterations);
    // Removes what a killed Store can leave beside the file, its temporary file
    // ".AccessPassword.cfg.XXXXXX" (each Store does so first). Returns how many.
    static int RemoveLeftTemporaries(const QString& filePath);

    // Exact, case-sensitive comparison (of the derived keys, in constant time); always false
    // while the file is damaged.
    bool Matches(const QString& candidate) const;

    State state() const { return state_; }
    // The file that was read (or found damaged).
    const QString& filePath() const { return filePath_; }
    // What the operator and service staff read while the file is damaged.
    QString DamagedText() const;

    // PBKDF2-HMAC-SHA256 with a 32-byte result.
    static QByteArray Derive(const QString& password, const QByteArray& salt, int iterations);

private:
    State state_ = State::Factory;
    QString filePath_;
    int iterations_;
    QByteArray salt_;
    QByteArray hash_;
};

}  // namespace varnek
