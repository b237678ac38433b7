/*
 * Keeps the offset-panel password as PBKDF2-SHA256 iterations, salt and derived key. The
 * constructor starts from the built-in values; Load replaces all three only when the file yields a
 * complete, valid set, and Store writes a fresh set to disk before adopting it. Matches derives a
 * key from the candidate with the current salt and iteration count and compares it with the stored
 * one.
 */
#include "shell/AccessPassword.h"

#include <QCryptographicHash>
#include <QFile>
#include <QPasswordDigestor>
#include <QRandomGenerator>

#include "link/TextFiles.h"

namespace varnek {
namespace {

constexpr int kDefaultIterations = 20000;
constexpr int kKeyBytes = 32;
constexpr int kMaxIterations = 1000000;  // bounds the work a damaged file can ask for
constexpr char kDefaultSalt[] = "5a0d3c91e4b27f68a1c3d5e7f9021b4d";
constexpr char kDefaultHash[] = "bb94a86a57aea01f778570f3f06c12cee19c23fb4a95bad49ede576342c8eb09";

}  // namespace

AccessPassword::AccessPassword()
    : iterations_(kDefaultIterations),
      salt_(QByteArray::fromHex(kDefaultSalt)),
      hash_(QByteArray::fromHex(kDefaultHash)) {}

// The password is encoded as UTF-8 before derivation, and the output is always kKeyBytes (32)
// bytes, the size Load demands of a stored hash.
QByteArray AccessPassword::Derive(const QString& password, const QByteArray& salt, int iterations) {
    return QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, password.toUtf8(), salt,
                                              iterations, kKeyBytes);
}

void AccessPassword::Load(const QString& filePath) {
    bool ok = false;
    // A file longer than 4096 bytes is read only up to that length; ok is false when the path is
    // not a regular file or cannot be opened.
    const QByteArray content = ReadFileLimited(filePath, 4096, &ok);
    if (!ok) return;
    QByteArray algorithm, salt, hash;
    int iterations = 0;
    // Lines are cut at 512 bytes; a repeated key takes the last value seen.
    for (const QByteArray& line : SplitLines(content, 512)) {
        const qsizetype eq = line.indexOf('=');
        // Skips lines with no '=' and lines that begin with it (empty key).
        if (eq <= 0) continue;
        const QByteArray key = line.left(eq).trimmed();
        const QByteArray value = line.mid(eq + 1).trimmed();
        if (key == "algorithm") algorithm = value;
        else if (key == "iterations") iterations = value.toInt();
        else if (key == "salt") salt = QByteArray::fromHex(value);
        else if (key == "hash") hash = QByteArray::fromHex(value);
    }
    // All or nothing: for example a salt of "abcd" decodes to two bytes, fewer than eight, so
    // every field keeps its previous value.
    if (algorithm != "pbkdf2-sha256" || iterations < 1 || iterations > kMaxIterations ||
        salt.size() < 8 || hash.size() != kKeyBytes)
        return;
    iterations_ = iterations;
    salt_ = salt;
    hash_ = hash;
}

bool AccessPassword::Store(const QString& filePath, const QString& newPassword) {
    // 16 fresh random bytes from the system generator, so storing the same password twice gives
    // different hashes.
    QByteArray salt(16, '\0');
    for (char& c : salt) c = static_cast<char>(QRandomGenerator::system()->generate() & 0xFF);
    const QByteArray hash = Derive(newPassword, salt, kDefaultIterations);
    // Written in the same key=value form that Load parses, with CR LF line ends.
    const QByteArray content = "algorithm=pbkdf2-sha256\r\niterations=" + QByteArray::number(kDefaultIterations) +
                               "\r\nsalt=" + salt.toHex() + "\r\nhash=" + hash.toHex() + "\r\n";
    // Members change only after the file is written, so a failed write leaves the previous
    // password in force.
    if (!WriteFileAtomically(filePath, content)) return false;
    iterations_ = kDefaultIterations;
    salt_ = salt;
    hash_ = hash;
    return true;
}

bool AccessPassword::Matches(const QString& candidate) const {
    const QByteArray key = Derive(candidate, salt_, iterations_);
    if (key.size() != hash_.size()) return false;
    unsigned char diff = 0;
    // Differences are OR-ed over every byte instead of stopping at the first mismatch, so the loop
    // runs the same length wherever the keys differ.
    for (qsizetype i = 0; i < key.size(); ++i) diff |= static_cast<unsigned char>(key[i] ^ hash_[i]);
    return diff == 0;
}

}  // namespace varnek
