// "AccessPassword.cfg": a file that is there gives either the stored password or the damaged
// state (never the factory password), and the stored state exactly when the file is in the
// documented format (checked here line by line with a regular expression): the four keys once
// each, pbkdf2-sha256, 1000 to 1000000 iterations, a salt of 8 to 64 bytes and a hash of 32
// bytes in hex, no more than 4096 bytes in all. A file rewritten with what was read and the
// hash of a known password opens with that password and with no other.
#include <QRegularExpression>
#include <cstdint>

#include "FuzzSupport.h"
#include "core/AccessPassword.h"
#include "core/FileNames.h"

using namespace varnek;

namespace {

constexpr qint64 kAccepted = 4096;

struct Expected {
    bool valid = false;
    int iterations = 0;
    QByteArray salt;
};

bool Hex(const QByteArray& v) {
    static const QRegularExpression hex(QStringLiteral("^(?:[0-9a-fA-F]{2})+$"));
    return hex.match(QString::fromLatin1(v)).hasMatch();
}

Expected Oracle(const QByteArray& content) {
    static const QRegularExpression entry(
        QStringLiteral("^[ \\t\\n\\x0B\\f\\r]*([^=]*?)[ \\t\\n\\x0B\\f\\r]*=[ "
                       "\\t\\n\\x0B\\f\\r]*(.*?)[ \\t\\n\\x0B\\f\\r]*$"),
        QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression blankOrComment(QStringLiteral("^[ \\t\\n\\x0B\\f\\r]*(#.*)?$"),
                                                   QRegularExpression::DotMatchesEverythingOption);
    Expected e;
    if (content.size() > kAccepted) return e;
    QMap<QByteArray, QByteArray> fields;
    QList<QByteArray> lines = content.split('\n');
    for (QByteArray& line : lines) {
        if (line.endsWith('\r')) line.chop(1);
        const QString text = QString::fromLatin1(line);
        if (blankOrComment.match(text).hasMatch()) continue;
        const QRegularExpressionMatch m = entry.match(text);
        if (!m.hasMatch()) return e;
        const QByteArray key = m.captured(1).toLatin1();
        const QByteArray value = m.captured(2).toLatin1();
        if (key.isEmpty() || value.isEmpty() || fields.contains(key)) return e;
        if (key != "algorithm" && key != "iterations" && key != "salt" && key != "hash") return e;
        fields[key] = value;
    }
    static const QRegularExpression decimal(QStringLiteral("^[0-9]{1,9}$"));
    const QByteArray iterations = fields.value("iterations");
    if (fields.value("algorithm") != "pbkdf2-sha256" ||
        !decimal.match(QString::fromLatin1(iterations)).hasMatch() || !Hex(fields.value("salt")) ||
        !Hex(fields.value("hash")))
        return e;
    e.iterations = iterations.toInt();
    e.salt = QByteArray::fromHex(fields.value("salt"));
    const qsizetype hashBytes = fields.value("hash").size() / 2;
    e.valid = e.iterations >= AccessPassword::kMinIterations &&
              e.iterations <= AccessPassword::kMaxIterations && e.salt.size() >= 8 &&
              e.salt.size() <= 64 && hashBytes == 32;
    return e;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    if (fuzz::WantScalingCheck()) {
        const QString path = fuzz::ScratchFile("scaling.cfg");
        fuzz::CheckLinearTime(
            "AccessPassword::Load", kAccepted,
            fuzz::CommonPatterns("algorithm=pbkdf2-sha256\r\niterations=1000\r\nsalt="
                                 "00112233445566778899aabbccddeeff\r\n"),
            [&](const QByteArray& in) { fuzz::WriteBytes(path, in); },
            [&](const QByteArray&) {
                AccessPassword p;
                p.Load(path);
            });
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const QString path = fuzz::ScratchFile(files::kAccessPassword);
    static const QString again = fuzz::ScratchFile("again.cfg");
    const QByteArray content(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    fuzz::WriteBytes(path, content);

    AccessPassword password;
    password.Load(path);
    FUZZ_CHECK(password.state() != AccessPassword::State::Factory,
               "a file that is there gave the factory password");
    const Expected e = Oracle(content);
    FUZZ_CHECK((password.state() == AccessPassword::State::Stored) == e.valid,
               "the file is %s in the format, but the reader finds it %s", e.valid ? "" : "not",
               password.state() == AccessPassword::State::Stored ? "usable" : "damaged");
    if (password.state() == AccessPassword::State::Damaged) {
        FUZZ_CHECK(!password.Matches(QString()) && !password.Matches(QStringLiteral("varnek")),
                   "a damaged file opens the panel");
        return 0;
    }
    // Checking a password costs the file's iterations: only files with few are checked.
    if (e.iterations > 2 * AccessPassword::kMinIterations) return 0;
    const QByteArray hash = AccessPassword::Derive(QStringLiteral("fuzz"), e.salt, e.iterations);
    fuzz::WriteBytes(again,
                     "algorithm=pbkdf2-sha256\r\niterations=" + QByteArray::number(e.iterations) +
                         "\r\nsalt=" + e.salt.toHex() + "\r\nhash=" + hash.toHex() + "\r\n");
    AccessPassword rewritten;
    rewritten.Load(again);
    FUZZ_CHECK(rewritten.state() == AccessPassword::State::Stored, "the rewritten file is refused");
    FUZZ_CHECK(rewritten.Matches(QStringLiteral("fuzz")), "the known password does not open");
    FUZZ_CHECK(!rewritten.Matches(QStringLiteral("Fuzz")), "another password opens");
    return 0;
}
