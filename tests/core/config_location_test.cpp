// Where the configuration files live (the one rule for every program of the project), and the
// reader of the administrator's "ComPorts.cfg".
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "core/ComPortMap.h"
#include "core/ConfigLocation.h"

namespace varnek {
namespace {

void Write(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    ASSERT_EQ(f.write(bytes), bytes.size());
}

// A program directory, the system configuration directory and a per-user directory.
class ConfigLocationTest : public ::testing::Test {
protected:
    QString Dir(const char* name) const {
        const QString d = root.filePath(QString::fromLatin1(name));
        QDir().mkpath(d);
        return d;
    }
    QString In(const QString& dir) const {
        return QDir::toNativeSeparators(QDir(dir).filePath("AccessPassword.cfg"));
    }

    QTemporaryDir root;
    const QString program = Dir("program");
    const QString system = Dir("etc-varnek");
    const QString user = Dir("user");
    // The program's directory is not writable: per-user files live in `user`.
    const ConfigLocation where{user, {program, system}};
};

TEST_F(ConfigLocationTest, AdministratorsFileComesFromTheInstallationProgramDirectoryFirst) {
    struct Case {
        bool inProgram, inSystem, inUser;
        QString read;
        QStringList ignored;
    } const cases[] = {
        {false, false, false, In(program), {}},
        {false, false, true, In(program), {In(user)}},  // a user cannot set it for himself
        {false, true, false, In(system), {}},
        {true, true, false, In(program), {In(system)}},  // never merged
        {false, true, true, In(system), {In(user)}},
        {true, false, false, In(program), {}},
    };
    for (const Case& c : cases) {
        for (const QString& dir : {program, system, user}) QFile::remove(In(dir));
        if (c.inProgram) Write(In(program), "p");
        if (c.inSystem) Write(In(system), "s");
        if (c.inUser) Write(In(user), "u");
        const ConfigLocation::SharedFile f = where.Shared("AccessPassword.cfg");
        const std::string label =
            std::to_string(c.inProgram) + std::to_string(c.inSystem) + std::to_string(c.inUser);
        EXPECT_EQ(f.path, c.read) << label;
        EXPECT_EQ(f.exists, c.inProgram || c.inSystem) << label;
        EXPECT_EQ(f.ignored, c.ignored) << label;
        // A tool writes the copy that is read; without one, the program's directory.
        EXPECT_EQ(where.SharedFileToWrite("AccessPassword.cfg"), c.read) << label;
    }
    // Per-user files stay in the per-user directory.
    EXPECT_EQ(where.UserFile("ComSettings.cfg"),
              QDir::toNativeSeparators(QDir(user).filePath("ComSettings.cfg")));
}

TEST_F(ConfigLocationTest, DanglingLinkCountsAsPresent) {
    // A broken administrator's file must be found (and refused) rather than taken as absent.
    ASSERT_TRUE(QFile::link(root.filePath("nowhere"), In(program)));
    Write(In(system), "s");
    const ConfigLocation::SharedFile f = where.Shared("AccessPassword.cfg");
    EXPECT_TRUE(f.exists);
    EXPECT_EQ(f.path, In(program));
}

TEST_F(ConfigLocationTest, ProjectDirIsTheProgramDirectoryOnlyWhenWritable) {
    EXPECT_EQ(ConfigLocation::ForProgram(program, system, user).projectDir, program);
    EXPECT_EQ(ConfigLocation::ForProgram(program, system, user).installDirs,
              QStringList({program, system}));

    QFile::setPermissions(program, QFile::ReadOwner | QFile::ExeOwner);
    const bool writable = QFileInfo(program).isWritable();
    const ConfigLocation locked = ConfigLocation::ForProgram(program, system, user);
    QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    if (writable) GTEST_SKIP() << "running as a user who may write anywhere";
    EXPECT_EQ(locked.projectDir, user);
    EXPECT_EQ(locked.installDirs, QStringList({program, system}));
    // Nothing can be written in the program's directory: the tool takes the system directory,
    // made when missing.
    QDir(system).removeRecursively();
    EXPECT_EQ(locked.SharedFileToWrite("AccessPassword.cfg"), In(system));
    EXPECT_TRUE(QFileInfo(system).isDir());
}

// ----- "ComPorts.cfg" --------------------------------------------------------------------------

std::string Device(const ComPortMap& map, int port) {
    return map.DevicePath(port).toStdString();
}

class ComPortsFileTest : public ::testing::Test {
protected:
    ComPortMap Load(const QByteArray& content) {
        Write(path, content);
        ComPortMap map;
        map.Load(path);
        return map;
    }
    QTemporaryDir dir;
    const QString path = dir.filePath("ComPorts.cfg");
};

TEST_F(ComPortsFileTest, NumberEqualsPathLines) {
    const ComPortMap map = Load(
        "7=/dev/pts/4\n"
        "  12 =\t/dev/serial/by-id/usb-FTDI a b  \r\n"
        "# 3=/dev/commented\n"
        "\n"
        "0=/dev/zero-port\n"
        "65536=/dev/too-high\n"
        "123456=/dev/six-digits\n"
        "00009=/dev/leading-zeros\n"
        "5=\n"
        "6 /dev/no-equals\n"
        "x4=/dev/letter\n" +
        QByteArray("8=/dev/ttyUSB0\0junk\n", 20) +  // a path cannot hold a zero byte
        "65535=/dev/last");                          // no line end
    const struct {
        int port;
        const char* device;
    } expected[] = {
        {7, "/dev/pts/4"}, {12, "/dev/serial/by-id/usb-FTDI a b"},
        {3, "/dev/ttyS2"}, {9, "/dev/leading-zeros"},
        {5, "/dev/ttyS4"}, {6, "/dev/ttyS5"},
        {4, "/dev/ttyS3"}, {65535, "/dev/last"},
        {8, "/dev/ttyS7"},
        {65536, ""},       {0, ""},
    };
    for (const auto& e : expected) EXPECT_EQ(Device(map, e.port), e.device) << e.port;
}

TEST_F(ComPortsFileTest, OverlongLineIsSkippedWholeAndNeverSplit) {
    // Its tail alone would be a valid entry; the lines around it are read.
    const QByteArray comment = "#" + QByteArray(4094, ' ') + "7=/dev/x";
    const QByteArray justTooLong = "8=/dev/" + QByteArray(ComPortMap::kMaxLineBytes - 7 + 1, 'y');
    const QByteArray longest = "9=/dev/" + QByteArray(ComPortMap::kMaxLineBytes - 7, 'z');
    const ComPortMap map =
        Load("3=/dev/before\n" + comment + "\n" + justTooLong + "\n" + longest + "\n" +
             "4=/dev/after\n" + QByteArray(5000, '#') + "2=/dev/unterminated");
    EXPECT_EQ(Device(map, 7), "/dev/ttyS6");
    EXPECT_EQ(Device(map, 8), "/dev/ttyS7");
    EXPECT_EQ(Device(map, 9), longest.mid(2).toStdString());
    EXPECT_EQ(Device(map, 3), "/dev/before");
    EXPECT_EQ(Device(map, 4), "/dev/after");
    EXPECT_EQ(Device(map, 2), "/dev/ttyS1");
}

TEST_F(ComPortsFileTest, HostileBlanksAreReadInOnePass) {
    // Lines of blanks ending in a stray character made the old pattern backtrack for minutes.
    QByteArray hostile;
    for (int i = 0; i < 1000; ++i) hostile += QByteArray(4000, ' ') + "x\n";
    for (int i = 0; i < 1000; ++i) hostile += "1" + QByteArray(900, ' ') + "x\n";
    const ComPortMap map = Load(hostile + "250=/dev/reached-the-end\n");
    EXPECT_EQ(Device(map, 250), "/dev/reached-the-end");
    EXPECT_EQ(Device(map, 1), "/dev/ttyS0");
}

}  // namespace
}  // namespace varnek
