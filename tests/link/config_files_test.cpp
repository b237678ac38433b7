// Byte formats and round trips of "ComSettings.cfg", "IPComboBox.cfg" and "Parameter.ini",
// and what the readers make of damaged files.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "link/ConfigFiles.h"
#include "link/TextFiles.h"

namespace varnek {
namespace {

// Each test gets a fresh fixture, so every file name refers to a new, empty temporary directory.
class ConfigFilesTest : public ::testing::Test {
protected:
    // The name is taken as Latin-1 and joined to the temporary directory, which QTemporaryDir
    // removes when the fixture is destroyed.
    QString Path(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }
    void Write(const char* name, const QByteArray& bytes) {
        QFile f(Path(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // A file that cannot be opened yields an empty array, so a byte comparison fails instead of
    // the test crashing.
    QByteArray Read(const char* name) const {
        QFile f(Path(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    QTemporaryDir dir;
};

TEST_F(ConfigFilesTest, ComSettingsBytesAndRoundTrip) {
    const ComSettingsValues v{1, 3, 4, QStringLiteral("192.168.0.20"), QStringLiteral("5000")};
    ASSERT_TRUE(WriteComSettings(Path("ComSettings.cfg"), v));
    // Each field goes on its own CRLF-terminated line in struct order, numbers as plain decimals
    // and the server name and port as the given text.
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
    // In the second case, "  1xyz" and "3 baud" keep only their leading numbers, "-1" comes back
    // as 65535, and the 300- and 40-character lines are cut to 255 and 31 characters.
    const Case cases[] = {
        {"0\r\n2\r\nabc\r\nhost\r\n5000\r\n", 0, 2, 0, 4, 4},              // "abc" -> 0 (9600 baud)
        {"  1xyz\r\n-1\r\n3 baud\r\n" + longName + "\r\n" + longPort + "\r\n", 1, 65535, 3, 255, 31},
        {"1\n5\n2\n", 1, 5, 2, 0, 0},                                       // LF only, lines missing
        {QByteArray("\x00\xff\x13garbage", 10), 0, 1, 1, 0, 0},             // binary: defaults
    };
    for (const Case& c : cases) {
        Write("ComSettings.cfg", c.content);
        // Every case passes the same empty value as the second argument, so the expectations
        // depend only on the file content.
        const auto v = ReadComSettings(Path("ComSettings.cfg"), ComSettingsValues{});
        ASSERT_TRUE(v.has_value());
        EXPECT_EQ(v->InterfaceType, c.iface) << c.content.left(20).toStdString();
        EXPECT_EQ(v->ComPort, c.port) << c.content.left(20).toStdString();
        EXPECT_EQ(v->BaudIndex, c.baud) << c.content.left(20).toStdString();
        EXPECT_EQ(v->ServerName.size(), c.serverLength);
        EXPECT_EQ(v->PortText.size(), c.portTextLength);
    }
    // A missing file gives no value at all, whereas damaged content still gives a filled-in value.
    EXPECT_FALSE(ReadComSettings(Path("missing.cfg"), {}).has_value());
}

TEST_F(ConfigFilesTest, ServerHistoryRecordsAreZeroPaddedTo100Bytes) {
    QStringList names;
    for (int i = 0; i < 10; ++i) names << QStringLiteral("host%1").arg(i);
    ASSERT_TRUE(WriteServerHistory(Path("IPComboBox.cfg"), names));
    const QByteArray bytes = Read("IPComboBox.cfg");
    // Ten records of 100 padded bytes plus CRLF make 10 × 102 = 1020 bytes.
    ASSERT_EQ(bytes.size(), 1020);
    EXPECT_EQ(bytes.left(5), QByteArray("host0"));
    EXPECT_EQ(bytes.mid(5, 95), QByteArray(95, '\0'));
    EXPECT_EQ(bytes.mid(100, 2), QByteArray("\r\n"));
    // Reading strips the zero padding, so the names come back exactly as written.
    EXPECT_EQ(ReadServerHistory(Path("IPComboBox.cfg")), names);
}

TEST_F(ConfigFilesTest, ServerHistoryCountsEntriesAsSizeOver101) {
    // Builds a record in the same 102-byte shape the writer produces, so the damaged files below
    // can be made by hand.
    const auto record = [](const char* name) {
        QByteArray r(name);
        r.append(100 - r.size(), '\0');
        return r + "\r\n";
    };
    // 505 bytes: five entries are read (the file is cut inside the fifth record).
    QByteArray five = record("a") + record("b") + record("c") + record("d") + record("e");
    // The five records make 510 bytes, and cutting five of them leaves 505, which divided by 101
    // still counts five entries.
    Write("IPComboBox.cfg", five.left(505));
    EXPECT_EQ(ReadServerHistory(Path("IPComboBox.cfg")), (QStringList{"a", "b", "c", "d", "e"}));
    // 100 bytes divided by 101 gives a count of zero, so not even the one line is read.
    Write("IPComboBox.cfg", QByteArray(100, 'x'));
    EXPECT_TRUE(ReadServerHistory(Path("IPComboBox.cfg")).isEmpty());
    // An empty line adds no entry; the entries after it keep their order.
    Write("IPComboBox.cfg", record("first") + "\r\n" + record("second") + record("third") + record("x"));
    EXPECT_EQ(ReadServerHistory(Path("IPComboBox.cfg")), (QStringList{"first", "second", "third"}));
    // Names longer than 99 characters are cut when written.
    ASSERT_TRUE(WriteServerHistory(Path("IPComboBox.cfg"), {QString(150, QLatin1Char('n'))}));
    // The 150-character name is kept as 99 characters, which are padded to 100 and followed by
    // CRLF: 102 bytes.
    EXPECT_EQ(Read("IPComboBox.cfg").size(), 102);
    EXPECT_EQ(ReadServerHistory(Path("IPComboBox.cfg")).value(0).size(), 99);
}

TEST_F(ConfigFilesTest, ParameterFileBytesAndRoundTrip) {
    ParameterImage image{};
    // Multiples of 617 give each word a distinct value; word 1 is the 617 checked in the second
    // record below.
    for (int k = 0; k < kParamWords; ++k) image[k] = static_cast<Word>(k * 617);
    image[15] = 65535;
    image[106] = 9;  // beyond the parameter block: not written
    ASSERT_TRUE(WriteParameterFile(Path("Parameter.ini"), image));
    const QByteArray bytes = Read("Parameter.ini");
    // Each of the 106 parameter words takes a 10-character right-aligned field plus CRLF, 12
    // bytes.
    EXPECT_EQ(bytes.size(), 106 * 12);
    EXPECT_EQ(bytes.left(24), QByteArray("         0\r\n       617\r\n"));
    EXPECT_EQ(bytes.mid(15 * 12, 12), QByteArray("     65535\r\n"));
    const auto back = ReadParameterFile(Path("Parameter.ini"));
    ASSERT_TRUE(back.ok) << back.error.toStdString();
    for (int k = 0; k < kParamWords; ++k) EXPECT_EQ(back.words[k], image[k]) << k;
}

TEST_F(ConfigFilesTest, ParameterFileReaderTakesFirst106NumbersOrRefusesTheFile) {
    QByteArray good;
    // Each of the 106 lines holds the number k padded with blanks and ends in LF only, so word k
    // should read back as k.
    for (int k = 0; k < 106; ++k) good += "  " + QByteArray::number(k) + "  \n";
    struct Case {
        const char* name;
        QByteArray content;
        bool ok;
    };
    // The pattern "  7  " matches only the line for 7, because in every other number containing a
    // 7 that digit has a digit beside it.
    const Case cases[] = {
        {"blanks around numbers, LF only, trailing text", good + "more text\n", true},
        {"one number short", good.left(good.lastIndexOf("105")), false},
        {"text instead of a number", QByteArray(good).replace("  7  ", " seven "), false},
        {"value above 65535", QByteArray(good).replace("  7  ", " 70000 "), false},
        {"negative value", QByteArray(good).replace("  7  ", " -7 "), false},
        {"binary", QByteArray("\x01\x02\x03\xff", 4), false},
        {"empty", QByteArray(), false},
    };
    for (const Case& c : cases) {
        // The parser works on bytes in memory, so these cases need no file.
        const auto r = ParseParameterFile(c.content);
        EXPECT_EQ(r.ok, c.ok) << c.name;
        if (c.ok) {
            // The last of the 106 numbers lands in word 105; the trailing text line after it is
            // ignored.
            EXPECT_EQ(r.words[105], 105);
        } else {
            EXPECT_FALSE(r.error.isEmpty()) << c.name;
        }
    }
    EXPECT_FALSE(ReadParameterFile(Path("missing.ini")).ok);
}

TEST(TextFiles, LeadingInteger) {
    const std::pair<const char*, long long> cases[] = {
        {"42", 42}, {"  -7x", -7}, {"+3", 3}, {"abc", 0}, {"", 0}, {"- 5", 0}, {"99999999999", 2147483647}};
    for (const auto& [text, value] : cases) EXPECT_EQ(LeadingInteger(text), value) << text;
}

}  // namespace
}  // namespace varnek
