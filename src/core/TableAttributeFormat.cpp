#include "core/TableAttributeFormat.h"

#include <QStringConverter>
#include <QStringDecoder>

#include "core/TextFiles.h"

namespace varnek {
namespace {

// By the byte-order mark when there is one; otherwise UTF-8 if the bytes are valid UTF-8,
// else Latin-1.
QString DecodeAttributeText(const QByteArray& content) {
    if (QStringConverter::encodingForData(content)) return DecodeFileText(content);
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8.decode(content);
    return utf8.hasError() ? QString::fromLatin1(content) : text;
}

// A colour line: a whole decimal number in the signed 32-bit range, blanks around it allowed.
// Only a sign and digits are let through to the conversion, which would stop at a zero byte
// and take "8<zero bytes>453888" for 8.
std::optional<int> ColourNumber(QStringView line) {
    const QStringView number = line.trimmed();
    const QStringView digits =
        number.startsWith(u'-') || number.startsWith(u'+') ? number.mid(1) : number;
    if (digits.isEmpty()) return std::nullopt;
    for (const QChar c : digits)
        if (c < u'0' || c > u'9') return std::nullopt;
    bool ok = false;
    const int value = number.toInt(&ok, 10);
    if (!ok) return std::nullopt;
    return value;
}

// Why a colour line is refused, naming the line and, when it is text, at most 20 characters
// of what it holds.
QString RefusedColourLine(QStringView line, int number) {
    const QStringView held = line.trimmed();
    if (held.isEmpty()) return QStringLiteral("line %1 holds no colour number").arg(number);
    if (!IsShowableText(held)) return QStringLiteral("line %1 holds bytes that are not text").arg(number);
    return QStringLiteral("line %1 holds '%2', which is not a colour number")
        .arg(number)
        .arg(ShownInMessage(held));
}

}  // namespace

std::array<int, kAttributeColours> DefaultRowIndicatorColours() {
    static constexpr int kRows[kAttributeRows] = {0xFF0000, 0x80FF00, 0x0000FF, 0x000000, 0xFF80C0,
                                                  0xFFFF00, 0x808000, 0x800080, 0x80FFFF, 0xFF0080,
                                                  0x400080, 0xFF00FF, 0x008000, 0x408080, 0x800000};
    std::array<int, kAttributeColours> out{};
    for (int i = 0; i < kAttributeColours; ++i)
        out[static_cast<std::size_t>(i)] = kRows[i % kAttributeRows];
    return out;
}

QString LeftCharacters(QStringView text, int maxChars) {
    if (text.size() <= maxChars) return text.toString();
    const int n = text.at(maxChars - 1).isHighSurrogate() ? maxChars - 1 : maxChars;
    return text.left(n).toString();
}

QByteArray FormatTableAttributes(const TableAttributes& a) {
    QByteArray out;
    for (const int colour : a.colours)
        out += QByteArray::number(colour).rightJustified(kColourFieldWidth, ' ') + "\r\n";
    for (const QString& text : a.texts) {
        QString line = LeftCharacters(text, kRowTextMax);
        line.replace(QLatin1Char('\r'), QLatin1Char(' '))
            .replace(QLatin1Char('\n'), QLatin1Char(' '));
        out += line.toUtf8() + "\r\n";
    }
    return out;
}

std::optional<TableAttributes> ParseTableAttributes(const QByteArray& content, QString* why) {
    const QString text = DecodeAttributeText(content);
    // The first 60 lines; a last line without its line end counts when it is not empty.
    std::array<QStringView, kAttributeLines> lines;
    int count = 0;
    qsizetype start = 0;
    while (count < kAttributeLines && start < text.size()) {
        qsizetype end = text.indexOf(QLatin1Char('\n'), start);
        const bool last = end < 0;
        if (last) end = text.size();
        QStringView line = QStringView(text).mid(start, end - start);
        // The CR of CR LF; also at the very end, where a file cut short lost the LF.
        if (line.endsWith(QLatin1Char('\r'))) line.chop(1);
        lines[static_cast<std::size_t>(count++)] = line;
        start = end + 1;
    }
    if (count < kAttributeLines) {
        if (why)
            *why = QStringLiteral("the file holds only %1 %2, %3 are needed")
                       .arg(count)
                       .arg(count == 1 ? QStringLiteral("line") : QStringLiteral("lines"))
                       .arg(kAttributeLines);
        return std::nullopt;
    }

    TableAttributes a;
    for (int i = 0; i < kAttributeColours; ++i) {
        const std::optional<int> colour = ColourNumber(lines[static_cast<std::size_t>(i)]);
        if (!colour) {
            if (why) *why = RefusedColourLine(lines[static_cast<std::size_t>(i)], i + 1);
            return std::nullopt;
        }
        a.colours[static_cast<std::size_t>(i)] = *colour;
    }
    // A CR left inside a text becomes a blank, as the writer makes it: what was read is then
    // written and read again unchanged.
    for (int r = 0; r < kAttributeRows; ++r)
        a.texts[static_cast<std::size_t>(r)] =
            LeftCharacters(lines[static_cast<std::size_t>(kAttributeColours + r)], kRowTextMax)
                .replace(QLatin1Char('\r'), QLatin1Char(' '));
    return a;
}

}  // namespace varnek
