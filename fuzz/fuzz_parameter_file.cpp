// "Parameter.ini": the reader accepts a file exactly when its first 106 whitespace-separated
// values are whole numbers from 0 to 65535 (checked here with Qt's own number conversion), and
// then holds exactly those numbers; a refusal names a line the file has. The block read, written
// by the program and read again, is the same; in the records MaxcolNo is at most 15 and every
// other word passes unchanged.
#include <QRegularExpression>
#include <QStringList>
#include <cstdint>

#include "FuzzSupport.h"
#include "core/ConfigFiles.h"
#include "core/TextFiles.h"

using namespace varnek;

namespace {

constexpr qint64 kAccepted = 1024 * 1024;  // the reader takes no more of a file

// The first 106 values of the text and whether all of them are numbers 0..65535.
struct Expected {
    bool valid = false;
    std::array<Word, kParamWords> words{};
};

Expected Oracle(const QString& text) {
    static const QRegularExpression blanks(QStringLiteral("[ \\t\\r\\n\\f\\x0B]+"));
    // toLong() alone would stop at a zero byte and take "6<zero bytes>" for 6.
    static const QRegularExpression number(QStringLiteral("^[+-]?[0-9]+$"));
    Expected e;
    const QStringList values = text.split(blanks, Qt::SkipEmptyParts);
    if (values.size() < kParamWords) return e;
    for (int k = 0; k < kParamWords; ++k) {
        bool ok = number.match(values[k]).hasMatch();
        const long v = ok ? values[k].toLong(&ok, 10) : 0;
        if (!ok || v < 0 || v > 0xFFFF) return e;
        e.words[static_cast<std::size_t>(k)] = static_cast<Word>(v);
    }
    e.valid = true;
    return e;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    if (fuzz::WantScalingCheck()) {
        ParameterImage image{};
        for (int k = 0; k < kParamWords; ++k)
            image[static_cast<std::size_t>(k)] = static_cast<Word>(k * 617);
        fuzz::CheckLinearTime("ParseParameterFile", kAccepted,
                              fuzz::CommonPatterns(FormatParameterFile(image)),
                              [](const QByteArray& in) { (void)ParseParameterFile(in); });
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The file reader takes at most kAccepted bytes.
    const QByteArray content(reinterpret_cast<const char*>(data),
                             static_cast<qsizetype>(std::min<std::size_t>(size, kAccepted)));
    const ParameterFileResult r = ParseParameterFile(content);
    const QString text = DecodeFileText(content);
    const Expected e = Oracle(text);
    FUZZ_CHECK(r.ok == e.valid, "reader %s, but the first 106 values %s a block (%s)",
               r.ok ? "accepts" : "refuses", e.valid ? "form" : "do not form",
               qPrintable(r.error.left(200)));
    if (!r.ok) {
        FUZZ_CHECK(!r.error.isEmpty(), "a refusal without a reason");
        static const QRegularExpression lineNo(QStringLiteral("^line (\\d+) "));
        const QRegularExpressionMatch m = lineNo.match(r.error);
        if (m.hasMatch()) {
            const qsizetype lines =
                text.count(QLatin1Char('\n')) + text.count(QLatin1Char('\r')) + 1;
            const qlonglong named = m.captured(1).toLongLong();
            FUZZ_CHECK(named >= 1 && named <= lines, "names line %lld of %lld", named,
                       static_cast<long long>(lines));
        }
        return 0;
    }
    FUZZ_CHECK(r.words == e.words, "the words read differ from the numbers in the file");

    // Read -> write -> read.
    LinkRecords records;
    InitWorkingWords(records);
    std::copy(r.words.begin(), r.words.end(), records.image.begin());
    const QByteArray written = FormatParameterFile(records.image);
    FUZZ_CHECK(written.size() == kParamWords * 12, "not 106 lines of 10 characters and CR LF");
    const ParameterFileResult back = ParseParameterFile(written);
    FUZZ_CHECK(back.ok && back.words == r.words, "the block changed on the way through the file");

    // Into the records and back: MaxcolNo at most 15, every other word unchanged.
    SettingsFromImage(records);
    FUZZ_CHECK(records.settings[MaxcolNo] <= kCttRows, "MaxcolNo %u",
               unsigned{records.settings[MaxcolNo]});
    ImageFromSettings(records);
    for (int k = 0; k < kParamWords; ++k) {
        const Word want = k == MaxcolNo
                              ? std::min<Word>(r.words[static_cast<std::size_t>(k)], kCttRows)
                              : r.words[static_cast<std::size_t>(k)];
        FUZZ_CHECK(records.image[static_cast<std::size_t>(k)] == want, "word %d changed", k);
    }
    return 0;
}
