// The password that opens the offset-calibration panel. It is a setting, stored as a salted
// PBKDF2-SHA256 hash in "AccessPassword.cfg" in the program's directory; the clear text is
// never stored, logged or shown. Without the file the factory default applies (its hash is
// built in; service staff find the word and how to change it in the README).
//
// File format (text, one "key=value" per line):
//   algorithm=pbkdf2-sha256
//   iterations=20000
//   salt=<hex>
//   hash=<hex, 32 bytes>
#pragma once

#include <QByteArray>
#include <QString>

namespace varnek {

class AccessPassword {
public:
    AccessPassword();

    // Reads the setting; a missing or damaged file keeps the factory default.
    void Load(const QString& filePath);
    // Stores a new password as a fresh salted hash. Returns false if the file cannot be written.
    bool Store(const QString& filePath, const QString& newPassword);

    // Exact, case-sensitive comparison (of the derived keys, in constant time).
    bool Matches(const QString& candidate) const;

    static QByteArray Derive(const QString& password, const QByteArray& salt, int iterations);

private:
    int iterations_;
    QByteArray salt_;
    QByteArray hash_;
};

}  // namespace varnek
