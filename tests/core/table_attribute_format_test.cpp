// The table-attribute file: the bytes written, what a reader accepts, and that damaged content
// gives nothing at all (so a load can never take half a file).
#include <gtest/gtest.h>

#include <QList>
#include <QStringEncoder>
#include <functional>

#include "core/TableAttributeFormat.h"

namespace varnek {
namespace {

// Gives n characters cycling 0 to 9, e.g. Digits(12) = "012345678901", so a cut at 99 can be
// checked by content.
QString Digits(int n) {
    QString s;
    for (int i = 0; i < n; ++i) s += QChar(u'0' + i % 10);
    return s;
}

// Every kind of value a file carries: colours beyond the shown rows that differ from the
// defaults (0, white, "transparent", a negative number), a 99-character text, empty texts,
// texts outside ASCII (one with a character outside the basic plane), blanks at both ends.
TableAttributes Sample(bool asciiOnly = false) {
    TableAttributes a;
    a.colours = DefaultRowIndicatorColours();
    for (int i = 15; i < kAttributeColours; ++i)
        a.colours[static_cast<std::size_t>(i)] = i * 0x050403;
    a.colours[15] = 0;
    a.colours[16] = 0xFFFFFF;
    a.colours[17] = 0x1000000;
    a.colours[44] = -1;
    for (int r = 0; r < kAttributeRows; ++r)
        a.texts[static_cast<std::size_t>(r)] = QStringLiteral("Product %1").arg(r);
    a.texts[0] = Digits(99);
    a.texts[1] = QString();
    a.texts[13] = QString();
    a.texts[3] = QStringLiteral("  blanks at both ends  ");
    if (!asciiOnly) a.texts[2] = QString::fromUtf8("Gr\xC3\xBCn \xCE\xA9 \xF0\x9D\x84\x9E");
    return a;
}

void ExpectSame(const TableAttributes& got, const TableAttributes& want) {
    EXPECT_EQ(got.colours, want.colours);
    for (int r = 0; r < kAttributeRows; ++r)
        EXPECT_EQ(got.texts[static_cast<std::size_t>(r)], want.texts[static_cast<std::size_t>(r)])
            << "row " << r;
}

TEST(TableAttributeFormat, WritesSixtyCrLfLinesAndReadsThemBack) {
    const TableAttributes a = Sample();
    const QByteArray bytes = FormatTableAttributes(a);
    const QList<QByteArray> lines = bytes.split('\n');
    // Sixty CR LF lines split on LF into sixty pieces plus an empty one after the last LF.
    ASSERT_EQ(lines.size(), kAttributeLines + 1);
    EXPECT_TRUE(lines.last().isEmpty());
    for (int i = 0; i < kAttributeLines; ++i)
        EXPECT_TRUE(lines[i].endsWith('\r')) << "line " << i + 1;
    // Colours are right-aligned in ten characters: 0x1000000 is 16777216 with two leading blanks,
    // and -1 has eight. Text r sits at line index 45 + r; an empty text is a bare CR.
    EXPECT_EQ(lines[0], "  16711680\r");
    EXPECT_EQ(lines[3], "         0\r");
    EXPECT_EQ(lines[17], "  16777216\r");
    EXPECT_EQ(lines[44], "        -1\r");
    EXPECT_EQ(lines[45], Digits(99).toLatin1() + "\r");
    EXPECT_EQ(lines[46], "\r");
    EXPECT_EQ(lines[47], "Gr\xC3\xBCn \xCE\xA9 \xF0\x9D\x84\x9E\r");

    const std::optional<TableAttributes> back = ParseTableAttributes(bytes);
    ASSERT_TRUE(back.has_value());
    ExpectSame(*back, a);
}

TEST(TableAttributeFormat, TextsStayWithinNinetyNineCharactersAndOneLine) {
    TableAttributes a = Sample();
    a.texts[4] = Digits(120);
    a.texts[5] = QStringLiteral("two\r\nlines");
    a.texts[6] =
        QString(98, u'x') + QString::fromUtf8("\xF0\x9D\x84\x9E");  // 99th character half a pair
    const QList<QByteArray> lines = FormatTableAttributes(a).split('\n');
    EXPECT_EQ(lines[49], Digits(99).toLatin1() + "\r");
    EXPECT_EQ(lines[50], "two  lines\r");
    EXPECT_EQ(lines[51], QByteArray(98, 'x') + "\r");

    // A longer line in a file is taken as its first 99 characters.
    QByteArray bytes = FormatTableAttributes(Sample());
    bytes.replace(Digits(99).toLatin1() + "\r\n", Digits(100).toLatin1() + "\r\n");
    const std::optional<TableAttributes> back = ParseTableAttributes(bytes);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->texts[0], Digits(99));
}

TEST(TableAttributeFormat, ReaderAcceptsLineEndsBlanksMarksAndOtherEncodings) {
    const TableAttributes ascii = Sample(true);
    const QByteArray good = FormatTableAttributes(ascii);
    TableAttributes latin1 = ascii;
    latin1.texts[2] = QString::fromUtf8("Gr\xC3\xBCn");
    QByteArray latin1Bytes = good;
    // The lone byte is not valid UTF-8, so the reader must fall back to Latin-1 and give the same
    // text the UTF-8 form gives.
    latin1Bytes.replace("Product 2\r\n", "Gr\xFCn\r\n");  // not valid UTF-8: Windows text
    QByteArray blanks = good;
    // Number lines may carry tabs and blanks around the value and need no padding. replace changes
    // every line of nine blanks and 0.
    blanks.replace("  16711680\r\n", "\t16711680 \t\r\n").replace("         0\r\n", "0\r\n");
    QStringEncoder utf16(QStringEncoder::Utf16LE, QStringEncoder::Flag::WriteBom);
    // The whole file in UTF-16 with its mark must read back as the full sample, texts outside
    // ASCII included.
    const QByteArray utf16Bytes = utf16.encode(QString::fromUtf8(FormatTableAttributes(Sample())));
    TableAttributes crText = ascii;
    crText.texts[4] = QStringLiteral("Pro duct 4");

    struct Case {
        const char* name;
        QByteArray bytes;
        TableAttributes want;
    } const cases[] = {
        {"LF line ends", QByteArray(good).replace("\r\n", "\n"), ascii},
        {"blanks and tabs around numbers", blanks, ascii},
        {"last line without its line end", good.chopped(2), ascii},
        {"lines after the 60th", good + "123\r\nmore\r\n", ascii},
        {"UTF-8 byte-order mark", "\xEF\xBB\xBF" + good, ascii},
        {"Latin-1 text", latin1Bytes, latin1},
        {"UTF-16 with byte-order mark", utf16Bytes, Sample()},
        {"file cut between CR and LF", good.chopped(1), ascii},
        {"CR inside a text, read as the blank it is written as",
         QByteArray(good).replace("Product 4\r\n", "Pro\rduct 4\r\n"), crText},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<TableAttributes> got = ParseTableAttributes(c.bytes);
        ASSERT_TRUE(got.has_value());
        ExpectSame(*got, c.want);
    }
}

TEST(TableAttributeFormat, DamagedContentGivesNothing) {
    const QByteArray good = FormatTableAttributes(Sample());
    const auto colourLine = [&good](const QByteArray& line) {
        return QByteArray(good).replace("   4194432\r\n", line + "\r\n");  // line 11
    };
    QByteArray binary;
    // An LF at i = 7, 68, 129 and so on splits the 4096 bytes into about 67 lines, more than
    // sixty, so only the content can make the read fail.
    for (int i = 0; i < 4096; ++i)
        binary += static_cast<char>(i % 61 == 7 ? '\n' : (i * 37 + 11) & 0xFF);
    QByteArray binaryWithNul = binary;
    binaryWithNul[3] = '\0';

    const std::pair<const char*, QByteArray> cases[] = {
        {"empty", QByteArray()},
        {"59 lines", good.left(good.lastIndexOf("\r\n", good.size() - 3) + 2)},
        {"colours only", good.left(good.indexOf(Digits(99).toLatin1()))},
        {"letters", colourLine("abc")},
        {"number followed by letters", colourLine("12abc")},
        {"empty colour line", colourLine("")},
        {"hexadecimal", colourLine("0x10")},
        {"fraction", colourLine("1.5")},
        {"two numbers", colourLine("12 34")},
        {"beyond 32 bits", colourLine("99999999999")},
        {"zero bytes inside a number", colourLine(QByteArray("   8\0\0\0" "453888", 13))},
        {"sign only", colourLine("-")},
        {"binary", binary},
        {"binary with NUL", binaryWithNul},
        {"CR line ends", QByteArray(good).replace("\r\n", "\r")},
    };
    for (const auto& [name, bytes] : cases)
        EXPECT_FALSE(ParseTableAttributes(bytes).has_value()) << name;
}

}  // namespace
}  // namespace varnek
