// Byte formats and round trips of "ComSettings.cfg", "IPComboBox.cfg" and "Parameter.ini",
// and what the readers make of damaged files.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "core/ConfigFiles.h"
#include "core/TextFiles.h"

namespace varnek {
namespace {

// Each test writes into its own temporary directory, which is removed with the fixture.
class ConfigFilesTest : public ::testing::Test {
protected:
    QString Path(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }
    void Write(const char* name, const QByteArray& bytes) {
        QFile f(Path(name));
        // ASSERT_TRUE in a void helper returns only from Write; the test goes on and later fails
        // on the missing content.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    QByteArray Read(const char* name) const {
        QFile f(Path(name));
        // A file that cannot be opened reads as an empty array, so a missing file compares like an
        // empty one.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    QTemporaryDir dir;
};

TEST_F(ConfigFilesTest, ComSettingsBytesAndRoundTrip) {
    // Fields in order are InterfaceType, ComPort, BaudIndex, ServerName and PortText, written as
    // five lines ending in CRLF.
    const ComSettingsValues v{1, 3, 4, QStringLiteral("192.168.0.20"), QStringLiteral("5000")};
    ASSERT_TRUE(WriteComSettings(Path("ComSettings.cfg"), v));
    EXPECT_EQ(Read("ComSettings.cfg"), QByteArray("1\r\n3\r\n4\r\n192.168.0.20\r\n5000\r\n"));
    const auto back = ReadComSettings(Path("ComSettings.cfg"), {});
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->InterfaceType, 1);
    EXPECT_EQ(back->ComPort, 3);
    EXPECT_EQ(back->BaudIndex, 4);
    EXPECT_EQ(back->ServerName, v.ServerName);
    EXPECT_EQ(back->PortText, v.PortText);
}

TEST_F(ConfigFilesTest, ComSettingsLeadingIntegerRuleAndLimits) {
    struct Case {
        QByteArray content;
        Word iface, port, baud;
        int serverLength, portTextLength;
    };
    const QByteArray longName(300, 'n');
    const QByteArray longPort(40, '7');
    // Each number is taken by the leading-integer rule and stored as a 16-bit word: "  1xyz" gives
    // 1, "-1" wraps to 65535 and "3 baud" gives 3. ServerName is cut to 255 characters and
    // PortText to 31. Missing lines leave empty strings, the binary case is held to 0, 1 and 1,
    // and a byte-order mark is skipped.
    const Case cases[] = {
        {"0\r\n2\r\nabc\r\nhost\r\n5000\r\n", 0, 2, 0, 4, 4},              // "abc" -> 0 (9600 baud)
        {"  1xyz\r\n-1\r\n3 baud\r\n" + longName + "\r\n" + longPort + "\r\n", 1, 65535, 3, 255, 31},
        {"1\n5\n2\n", 1, 5, 2, 0, 0},                                       // LF only, lines missing
        {QByteArray("\x00\xff\x13garbage", 10), 0, 1, 1, 0, 0},             // binary: defaults
        {"\xEF\xBB\xBF" "1\r\n3\r\n4\r\nhost\r\n5000\r\n", 1, 3, 4, 4, 4},     // UTF-8 byte-order mark
    };
    for (const Case& c : cases) {
        Write("ComSettings.cfg", c.content);
        const auto v = ReadComSettings(Path("ComSettings.cfg"), ComSettingsValues{});
        ASSERT_TRUE(v.has_value());
        EXPECT_EQ(v->InterfaceType, c.iface) << c.content.left(20).toStdString();
        EXPECT_EQ(v->ComPort, c.port) << c.content.left(20).toStdString();
        EXPECT_EQ(v->BaudIndex, c.baud) << c.content.left(20).toStdString();
        EXPECT_EQ(v->ServerName.size(), c.serverLength);
        EXPECT_EQ(v->PortText.size(), c.portTextLength);
    }
    // A missing file gives no value at all, not the defaults passed in.
    EXPECT_FALSE(ReadComSettings(Path("missing.cfg"), {}).has_value());
}

TEST_F(ConfigFilesTest, ServerHistoryRecordsAreZeroPaddedTo100Bytes) {
    QStringList names;
    for (int i = 0; i < 10; ++i) names << QStringLiteral("host%1").arg(i);
    // Ten records of 102 bytes each (the name, zero bytes up to 100, then CRLF) make 1020 bytes.
    ASSERT_TRUE(WriteServerHistory(Path("IPComboBox.cfg"), names));
    const QByteArray bytes = Read("IPComboBox.cfg");
    ASSERT_EQ(bytes.size(), 1020);
    EXPECT_EQ(bytes.left(5), QByteArray("host0"));
    EXPECT_EQ(bytes.mid(5, 95), QByteArray(95, '\0'));
    EXPECT_EQ(bytes.mid(100, 2), QByteArray("\r\n"));
    EXPECT_EQ(ReadServerHistory(Path("IPComboBox.cfg")), names);
}

TEST_F(ConfigFilesTest, ServerHistoryCountsEntriesAsSizeOver101) {
    const auto record = [](const char* name) {
        QByteArray r(name);
        r.append(100 - r.size(), '\0');
        return r + "\r\n";
    };
    // 505 bytes: five entries are read (the file is cut inside the fifth record).
    QByteArray five = record("a") + record("b") + record("c") + record("d") + record("e");
    // 505 / 101 = 5 records are read, even though the fifth one has lost its CRLF.
    Write("IPComboBox.cfg", five.left(505));
    EXPECT_EQ(ReadServerHistory(Path("IPComboBox.cfg")), (QStringList{"a", "b", "c", "d", "e"}));
    // 100 / 101 = 0, so a file of 100 bytes gives no entries at all.
    Write("IPComboBox.cfg", QByteArray(100, 'x'));
    EXPECT_TRUE(ReadServerHistory(Path("IPComboBox.cfg")).isEmpty());
    // An empty line adds no entry; the entries after it keep their order.
    Write("IPComboBox.cfg", record("first") + "\r\n" + record("second") + record("third") + record("x"));
    EXPECT_EQ(ReadServerHistory(Path("IPComboBox.cfg")), (QStringList{"first", "second", "third"}));
    // A record has room for 99 characters and a zero byte: a line of 100 characters without
    // one gives the 99 characters the program would write.
    Write("IPComboBox.cfg", QByteArray(100, 'n') + "\r\n");
    EXPECT_EQ(ReadServerHistory(Path("IPComboBox.cfg")), QStringList{QString(99, QLatin1Char('n'))});
    // Names longer than 99 characters are cut when written.
    ASSERT_TRUE(WriteServerHistory(Path("IPComboBox.cfg"), {QString(150, QLatin1Char('n'))}));
    // 99 characters, one zero byte and CRLF make 102 bytes.
    EXPECT_EQ(Read("IPComboBox.cfg").size(), 102);
    EXPECT_EQ(ReadServerHistory(Path("IPComboBox.cfg")).value(0).size(), 99);
}

TEST_F(ConfigFilesTest, ParameterFileBytesAndRoundTrip) {
    ParameterImage image{};
    // The largest value, 105·617 = 64785, still fits in a word; word 15 is set to 65535 to test
    // the widest number.
    for (int k = 0; k < kParamWords; ++k) image[k] = static_cast<Word>(k * 617);
    image[15] = 65535;
    image[106] = 9;  // beyond the parameter block: not written
    ASSERT_TRUE(WriteParameterFile(Path("Parameter.ini"), image));
    const QByteArray bytes = Read("Parameter.ini");
    // Each of the 106 words takes a 12-byte line: the number right-justified in ten characters,
    // then CRLF.
    EXPECT_EQ(bytes.size(), 106 * 12);
    EXPECT_EQ(bytes.left(24), QByteArray("         0\r\n       617\r\n"));
    EXPECT_EQ(bytes.mid(15 * 12, 12), QByteArray("     65535\r\n"));
    const auto back = ReadParameterFile(Path("Parameter.ini"));
    ASSERT_TRUE(back.ok) << back.error.toStdString();
    for (int k = 0; k < kParamWords; ++k) EXPECT_EQ(back.words[k], image[k]) << k;
}

// The 106 lines of a parameter file whose line k + 1 holds k, with line `number` replaced.
QByteArray ParameterLines(int number = 0, const QByteArray& text = {}, const char* lineEnd = "\r\n") {
    // Lines are counted from 1, so number 0 replaces no line and gives the file as written.
    QByteArray out;
    for (int k = 0; k < kParamWords; ++k)
        out += (k + 1 == number ? text : QByteArray::number(k).rightJustified(10, ' ')) + lineEnd;
    return out;
}

TEST_F(ConfigFilesTest, ParameterFileReaderAcceptsNumbersAndNamesTheLineOfWhatItRefuses) {
    const QByteArray good = ParameterLines();
    QByteArray utf16 = "\xFF\xFE";
    for (QChar c : QString::fromLatin1(ParameterLines(7, "       +06")))
        utf16 += QByteArray(reinterpret_cast<const char*>(&c), 2);  // little-endian on this machine
    struct Case {
        const char* name;
        QByteArray content;
        const char* error;  // empty: the file is read (line 7 gives word 6 = 6)
    };
    // Among the error cases, numbers are shown up to 20 characters and then "...", and words that
    // are not numbers are quoted. Empty lines count toward the line number in a message. A bad
    // line is reported even when the file is also short of numbers, as the case with empty lines
    // shows.
    const Case cases[] = {
        {"as written", good, ""},
        {"UTF-8 byte-order mark", "\xEF\xBB\xBF" + good, ""},
        {"UTF-16 with its mark", utf16, ""},
        {"number wider than the field", ParameterLines(7, "00000000006"), ""},
        {"leading +", ParameterLines(7, "+6"), ""},
        {"blanks and tabs around, LF only", ParameterLines(7, " \t 6 \t", "\n"), ""},
        {"CR only", ParameterLines(0, {}, "\r"), ""},
        {"text after the 106th number", good + "written by hand\r\n", ""},
        {"above 65535", ParameterLines(12, "     70000"), "line 12 holds 70000, which is above 65535"},
        {"zeros before a large value", ParameterLines(12, "0000070000"), "line 12 holds 0000070000, which is above 65535"},
        {"far too long", ParameterLines(5, "99999999999999999999999"),
         "line 5 holds 99999999999999999999..., which is above 65535"},
        {"text", ParameterLines(7, "       abc"), "line 7 holds 'abc', which is not a number"},
        {"number with text", ParameterLines(7, "7kg"), "line 7 holds '7kg', which is not a number"},
        {"negative", ParameterLines(9, "        -7"), "line 9 holds -7, which is below 0"},
        {"fraction", ParameterLines(3, "       7.5"), "line 3 holds 7.5, which is not a whole number"},
        {"line counted with empty lines", "\r\n\r\n   1\r\n\r\n  x1\r\n", "line 5 holds 'x1', which is not a number"},
        {"binary", QByteArray("\x01\x02\x03\xff", 4), "line 1 holds bytes that are not text"},
        {"80 numbers", good.left(80 * 12), "the file holds only 80 numbers, 106 are needed"},
        {"one number", "5\r\n", "the file holds only 1 number, 106 are needed"},
        {"empty", QByteArray(), "the file holds no numbers, 106 are needed"},
    };
    for (const Case& c : cases) {
        // The parser takes the bytes directly, so each case needs no file.
        const auto r = ParseParameterFile(c.content);
        EXPECT_EQ(r.error.toStdString(), c.error) << c.name;
        // ok must be true exactly when the error text is empty.
        EXPECT_EQ(r.ok, r.error.isEmpty()) << c.name;
        if (r.ok) {
            EXPECT_EQ(r.words[6], 6) << c.name;
            EXPECT_EQ(r.words[105], 105) << c.name;
        }
    }
    // A file that cannot be opened is reported with this text instead of a parse error.
    EXPECT_EQ(ReadParameterFile(Path("missing.ini")).error.toStdString(), "it cannot be opened");
}

TEST(TextFiles, LeadingInteger) {
    // Blanks before the number are skipped and an optional sign must touch the digits; reading
    // stops at the first non-digit and gives 0 when there are no digits. Values are clamped to the
    // 32-bit range, so 99999999999 gives 2147483647, while -2147483648 is kept as it is.
    const std::pair<const char*, long long> cases[] = {
        {"42", 42}, {"  -7x", -7}, {"+3", 3}, {"abc", 0}, {"", 0}, {"- 5", 0}, {"99999999999", 2147483647},
        {"-2147483648", -2147483647 - 1}, {"-99999999999", -2147483647 - 1},
        {"-21474836474836", -2147483647 - 1}, {"21474836470", 2147483647}};
    for (const auto& [text, value] : cases) EXPECT_EQ(LeadingInteger(text), value) << text;
}

}  // namespace
}  // namespace varnek
