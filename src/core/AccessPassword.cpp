#include "core/AccessPassword.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageAuthenticationCode>
#include <QRandomGenerator>
#include <QTemporaryFile>
#include <cstdint>
#include <cstdio>

#include "core/TextFiles.h"

// The key derivation runs hundreds of thousands of SHA-256 compressions while the window waits;
// it is compiled optimised and without sanitizer checks in every build, so that a check takes
// the same fraction of a second in a debug build as in the release.
#if defined(__GNUC__) && !defined(__clang__)
#define VARNEK_HOT_CRYPTO __attribute__((optimize("O2"), no_sanitize("address", "undefined")))
#elif defined(__clang__)
#define VARNEK_HOT_CRYPTO __attribute__((no_sanitize("address", "undefined")))
#else
#define VARNEK_HOT_CRYPTO
#endif

namespace varnek {
namespace {

constexpr int kKeyBytes = 32;
constexpr int kMinSaltBytes = 8;
constexpr int kMaxSaltBytes = 64;
constexpr qint64 kMaxFileBytes = 4096;

// The factory password's hash, derived with kIterations from this salt. A test derives it
// again, so that the two cannot drift apart.
constexpr char kFactorySalt[] = "5a0d3c91e4b27f68a1c3d5e7f9021b4d";
constexpr char kFactoryHash[] = "c3353f1eb72402dbe0469cc8121c3f5340d4d37a980528398be971306f44a57f";

// Writes `content` to `path` through a new file in the same directory that is then renamed over
// it: a crash leaves the old file or the new one, and a symbolic link that appears at `path`
// meanwhile is replaced, never written through. Every operator's program must read the file
// (a file that is there but unreadable locks the panel), whatever the writer's umask; it holds
// only a salted hash.
bool WriteReadableFile(const QString& path, const QByteArray& content) {
    AccessPassword::RemoveLeftTemporaries(path);
    const QFileInfo info(path);
    QTemporaryFile file(TemporaryFileTemplate(info.absoluteFilePath()));
    if (!file.open()) return false;
    if (file.write(content) != content.size() || !file.flush() || ::fsync(file.handle()) != 0)
        return false;
    if (::fchmod(file.handle(), S_IRUSR | S_IWUSR | S_IRGRP | S_IROTH) != 0) return false;
    if (std::rename(QFile::encodeName(file.fileName()).constData(),
                    QFile::encodeName(path).constData()) != 0)
        return false;
    file.setAutoRemove(false);
    return true;
}

// ----- PBKDF2-HMAC-SHA256 --------------------------------------------------------------------
// Iteration 1 is one HMAC through Qt. Every further iteration hashes a 32-byte value under
// the same key, so the key's inner and outer pad blocks are compressed once and each
// iteration costs two compressions of one fixed-layout block (Qt's digestor redoes the pads
// every time and is about four times slower).

struct Sha256State {
    std::uint32_t h[8];
};

constexpr Sha256State kSha256Init = {{0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a, 0x510e527f,
                                      0x9b05688c, 0x1f83d9ab, 0x5be0cd19}};
constexpr std::uint32_t kSha256Round[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};

VARNEK_HOT_CRYPTO inline __attribute__((always_inline)) std::uint32_t Rotr(std::uint32_t x, int n) {
    return (x >> n) | (x << (32 - n));
}

// One SHA-256 compression of a 64-byte block given as 16 big-endian words.
VARNEK_HOT_CRYPTO void Compress(Sha256State& s, const std::uint32_t (&block)[16]) {
    std::uint32_t w[64];
    for (int i = 0; i < 16; ++i) w[i] = block[i];
    for (int i = 16; i < 64; ++i) {
        const std::uint32_t s0 = Rotr(w[i - 15], 7) ^ Rotr(w[i - 15], 18) ^ (w[i - 15] >> 3);
        const std::uint32_t s1 = Rotr(w[i - 2], 17) ^ Rotr(w[i - 2], 19) ^ (w[i - 2] >> 10);
        w[i] = w[i - 16] + s0 + w[i - 7] + s1;
    }
    std::uint32_t a = s.h[0], b = s.h[1], c = s.h[2], d = s.h[3], e = s.h[4], f = s.h[5],
                  g = s.h[6], h = s.h[7];
    for (int i = 0; i < 64; ++i) {
        const std::uint32_t t1 = h + (Rotr(e, 6) ^ Rotr(e, 11) ^ Rotr(e, 25)) +
                                 ((e & f) ^ (~e & g)) + kSha256Round[i] + w[i];
        const std::uint32_t t2 =
            (Rotr(a, 2) ^ Rotr(a, 13) ^ Rotr(a, 22)) + ((a & b) ^ (a & c) ^ (b & c));
        h = g;
        g = f;
        f = e;
        e = d + t1;
        d = c;
        c = b;
        b = a;
        a = t1 + t2;
    }
    s.h[0] += a;
    s.h[1] += b;
    s.h[2] += c;
    s.h[3] += d;
    s.h[4] += e;
    s.h[5] += f;
    s.h[6] += g;
    s.h[7] += h;
}

// Iterations 2..`iterations`: `u` holds U1 and becomes the last U; `acc` holds U1 and becomes
// their XOR.
VARNEK_HOT_CRYPTO void IterateHmac(const Sha256State& inner, const Sha256State& outer,
                                   std::uint32_t (&u)[16], std::uint32_t (&acc)[8],
                                   int iterations) {
    // The message block of a 32-byte value after a 64-byte pad block: the value, the end
    // marker, zeros and the bit length 768.
    u[8] = 0x80000000u;
    for (int i = 9; i < 15; ++i) u[i] = 0;
    u[15] = (64 + 32) * 8;
    for (int n = 1; n < iterations; ++n) {
        Sha256State s = inner;
        Compress(s, u);
        for (int i = 0; i < 8; ++i) u[i] = s.h[i];
        s = outer;
        Compress(s, u);
        for (int i = 0; i < 8; ++i) {
            u[i] = s.h[i];
            acc[i] ^= s.h[i];
        }
    }
}

std::uint32_t BigEndianWord(const char* p) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(p[0])) << 24 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(p[1])) << 16 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(p[2])) << 8 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(p[3]));
}

QByteArray Pbkdf2Sha256(const QByteArray& password, const QByteArray& salt, int iterations) {
    QByteArray key = password;
    if (key.size() > 64) key = QCryptographicHash::hash(key, QCryptographicHash::Sha256);
    key.append(QByteArray(64 - key.size(), '\0'));
    std::uint32_t ipad[16], opad[16];
    for (int i = 0; i < 16; ++i) {
        const std::uint32_t k = BigEndianWord(key.constData() + 4 * i);
        ipad[i] = k ^ 0x36363636u;
        opad[i] = k ^ 0x5c5c5c5cu;
    }
    Sha256State inner = kSha256Init, outer = kSha256Init;
    Compress(inner, ipad);
    Compress(outer, opad);

    // One block of output: U1 = HMAC(password, salt || 00 00 00 01).
    const QByteArray u1 = QMessageAuthenticationCode::hash(salt + QByteArray("\0\0\0\1", 4),
                                                           password, QCryptographicHash::Sha256);
    std::uint32_t u[16] = {}, acc[8];
    for (int i = 0; i < 8; ++i) acc[i] = u[i] = BigEndianWord(u1.constData() + 4 * i);
    IterateHmac(inner, outer, u, acc, iterations);

    QByteArray out(kKeyBytes, '\0');
    for (int i = 0; i < 8; ++i)
        for (int j = 0; j < 4; ++j) out[4 * i + j] = static_cast<char>(acc[i] >> (24 - 8 * j));
    return out;
}

// ----- The file --------------------------------------------------------------------------------

bool IsHex(const QByteArray& text) {
    if (text.isEmpty() || text.size() % 2 != 0) return false;
    for (const char c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')))
            return false;
    return true;
}

bool IsDecimal(const QByteArray& text) {
    if (text.isEmpty() || text.size() > 9) return false;
    for (const char c : text)
        if (c < '0' || c > '9') return false;
    return true;
}

}  // namespace

AccessPassword::AccessPassword()
    : iterations_(kIterations),
      salt_(QByteArray::fromHex(kFactorySalt)),
      hash_(QByteArray::fromHex(kFactoryHash)) {}

QByteArray AccessPassword::Derive(const QString& password, const QByteArray& salt, int iterations) {
    return Pbkdf2Sha256(password.toUtf8(), salt, iterations);
}

void AccessPassword::Load(const QString& filePath) {
    *this = AccessPassword();
    filePath_ = filePath;
    const QFileInfo info(filePath);
    if (!info.exists() && !info.isSymLink()) return;  // the factory password
    state_ = State::Damaged;
    if (!info.isFile()) return;  // a directory, a dangling link, a device or a pipe
    QFile f(filePath);
    if (!f.open(QIODevice::ReadOnly)) return;
    const QByteArray content = f.read(kMaxFileBytes + 1);
    if (content.size() > kMaxFileBytes) return;

    QByteArray algorithm, iterations, salt, hash;
    for (const QByteArray& raw : SplitLines(content, static_cast<int>(kMaxFileBytes))) {
        const QByteArray line = raw.trimmed();
        if (line.isEmpty() || line.startsWith('#')) continue;
        const qsizetype eq = line.indexOf('=');
        if (eq <= 0) return;
        const QByteArray key = line.left(eq).trimmed();
        const QByteArray value = line.mid(eq + 1).trimmed();
        QByteArray* field = key == "algorithm"    ? &algorithm
                            : key == "iterations" ? &iterations
                            : key == "salt"       ? &salt
                            : key == "hash"       ? &hash
                                                  : nullptr;
        if (field == nullptr || !field->isNull() || value.isEmpty()) return;  // unknown or twice
        *field = value;
    }
    if (algorithm != "pbkdf2-sha256" || !IsDecimal(iterations) || !IsHex(salt) || !IsHex(hash))
        return;
    const int count = iterations.toInt();
    const QByteArray saltBytes = QByteArray::fromHex(salt);
    const QByteArray hashBytes = QByteArray::fromHex(hash);
    if (count < kMinIterations || count > kMaxIterations || saltBytes.size() < kMinSaltBytes ||
        saltBytes.size() > kMaxSaltBytes || hashBytes.size() != kKeyBytes)
        return;
    state_ = State::Stored;
    iterations_ = count;
    salt_ = saltBytes;
    hash_ = hashBytes;
}

int AccessPassword::RemoveLeftTemporaries(const QString& filePath) {
    return varnek::RemoveLeftTemporaries(filePath);
}

bool AccessPassword::Store(const QString& filePath, const QString& newPassword, int iterations) {
    if (QFileInfo(filePath).isSymbolicLink()) return false;
    QByteArray salt(16, '\0');
    for (char& c : salt) c = static_cast<char>(QRandomGenerator::system()->generate() & 0xFF);
    const QByteArray hash = Derive(newPassword, salt, iterations);
    const QByteArray content =
        "algorithm=pbkdf2-sha256\r\niterations=" + QByteArray::number(iterations) +
        "\r\nsalt=" + salt.toHex() + "\r\nhash=" + hash.toHex() + "\r\n";
    if (!WriteReadableFile(filePath, content)) return false;
    state_ = State::Stored;
    filePath_ = filePath;
    iterations_ = iterations;
    salt_ = salt;
    hash_ = hash;
    return true;
}

QString AccessPassword::DamagedText() const {
    return QStringLiteral(
               "The password file \"%1\" is damaged or cannot be read:\n"
               "no password opens the offset calibration.\n"
               "Service staff: set the password again with varnek-passwd,\n"
               "or delete the file to return to the factory password.")
        .arg(QDir::toNativeSeparators(filePath_));
}

bool AccessPassword::Matches(const QString& candidate) const {
    if (state_ == State::Damaged) return false;
    const QByteArray key = Derive(candidate, salt_, iterations_);
    if (key.size() != hash_.size()) return false;
    unsigned char diff = 0;
    for (qsizetype i = 0; i < key.size(); ++i)
        diff |= static_cast<unsigned char>(key[i] ^ hash_[i]);
    return diff == 0;
}

}  // namespace varnek
