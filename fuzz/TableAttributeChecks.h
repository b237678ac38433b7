// The properties of the table-attribute format that both of its targets check (the file the
// operator chooses and "StartupFile.cfg" share it): whether a content is taken is decided as
// documented (60 lines, the first 45 whole numbers in the signed 32-bit range, checked here
// with a regular expression and 64-bit arithmetic), the colours are those numbers, every text
// fits its cell and its line, and what was read, written by the program and read again, is the
// same, byte for byte on the second write.
#pragma once

#include <QRegularExpression>
#include <QStringConverter>
#include <QStringDecoder>
#include <QStringList>
#include <optional>

#include "FuzzSupport.h"
#include "core/TableAttributeFormat.h"
#include "core/TextFiles.h"

namespace varnek::fuzz {

// The colours a content holds when it is a table-attribute file.
inline std::optional<std::array<int, kAttributeColours>> ExpectedColours(
    const QByteArray& content) {
    QString text;
    if (QStringConverter::encodingForData(content)) {
        text = DecodeFileText(content);
    } else {
        QStringDecoder utf8(QStringDecoder::Utf8);
        text = utf8.decode(content);
        if (utf8.hasError()) text = QString::fromLatin1(content);
    }
    QStringList lines = text.split(QLatin1Char('\n'));
    if (lines.last().isEmpty()) lines.removeLast();  // the last line end closes a line
    if (lines.size() < kAttributeLines) return std::nullopt;
    static const QRegularExpression number(QStringLiteral("^[+-]?[0-9]+$"));
    std::array<int, kAttributeColours> colours{};
    for (int i = 0; i < kAttributeColours; ++i) {
        QString line = lines[i];
        if (line.endsWith(QLatin1Char('\r'))) line.chop(1);
        line = line.trimmed();
        if (!number.match(line).hasMatch()) return std::nullopt;
        const bool negative = line.startsWith(QLatin1Char('-'));
        qint64 value = 0;
        for (const QChar c : line) {
            if (!c.isDigit()) continue;
            value = std::min<qint64>(value * 10 + (c.unicode() - u'0'), qint64{1} << 40);
        }
        if (negative) value = -value;
        if (value < INT32_MIN || value > INT32_MAX) return std::nullopt;
        colours[static_cast<std::size_t>(i)] = static_cast<int>(value);
    }
    return colours;
}

inline bool SameAttributes(const TableAttributes& a, const TableAttributes& b) {
    return a.colours == b.colours && a.texts == b.texts;
}

// Checks what the reader made of `content` and returns it.
inline std::optional<TableAttributes> CheckTableAttributes(
    const QByteArray& content, const std::optional<TableAttributes>& a) {
    const auto expected = ExpectedColours(content);
    FUZZ_CHECK(a.has_value() == expected.has_value(), "the reader %s a content that %s a file",
               a ? "takes" : "refuses", expected ? "is" : "is not");
    if (!a) return a;
    FUZZ_CHECK(a->colours == *expected, "the colours differ from the numbers in the file");
    for (const QString& t : a->texts) {
        FUZZ_CHECK(t.size() <= kRowTextMax, "a text of %lld characters",
                   static_cast<long long>(t.size()));
        FUZZ_CHECK(!t.contains(QLatin1Char('\n')), "a line end in a text");
        FUZZ_CHECK(t.isEmpty() || !t.back().isHighSurrogate(), "a text ends in half a character");
    }
    const QByteArray written = FormatTableAttributes(*a);
    FUZZ_CHECK(written.count("\r\n") == kAttributeLines && written.endsWith("\r\n"),
               "not 60 CR LF lines");
    const std::optional<TableAttributes> back = ParseTableAttributes(written);
    FUZZ_CHECK(back.has_value(), "the file written is refused");
    for (int r = 0; r < kAttributeRows; ++r)
        FUZZ_CHECK(
            back->texts[static_cast<std::size_t>(r)] == a->texts[static_cast<std::size_t>(r)],
            "row %d: text '%s' reads back as '%s'", r,
            qPrintable(a->texts[static_cast<std::size_t>(r)].toHtmlEscaped()),
            qPrintable(back->texts[static_cast<std::size_t>(r)].toHtmlEscaped()));
    FUZZ_CHECK(SameAttributes(*a, *back), "the attributes changed on the way through the file");
    FUZZ_CHECK(FormatTableAttributes(*back) == written, "a second write differs");
    return a;
}

}  // namespace varnek::fuzz
