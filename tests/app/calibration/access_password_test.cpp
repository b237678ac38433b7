// The access password of the offset panel: which file is in force (an administrator's file in
// the installation), a damaged file that locks the panel, the pop-up that blocks the whole
// application, and varnek-passwd, which sets the file where the program reads it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPasswordDigestor>
#include <QProcess>
#include <QPushButton>
#include <QTest>

#include "AppHarness.h"
#include "app/MainPanel.h"
#include "app/calibration/CalibrationPanels.h"
#include "app/calibration/PasswordPanel.h"
#include "app/display/DataPanel.h"
#include "core/AccessPassword.h"
#include "toolkit/Colours.h"
#include "toolkit/PasswordEntry.h"

namespace varnek::apptest {
namespace {

// Enough for the tests' own files; the real work factor is pinned once below.
constexpr int kFastIterations = AccessPassword::kMinIterations;
const QString kWrong = QStringLiteral("ATTENTION!|Wrong password. \nPlease try again.");

QString Shown(const ScriptedPopups::Shown& s) {
    return s.title + "|" + s.text;
}

// A program whose directory is not writable, as the program sees it: per-user files in
// "user", the administrator's files in "program" and then "etc-varnek".
class AccessPasswordTest : public ::testing::Test {
protected:
    QString Dir(const char* name) const {
        const QString d = h.path(name);
        QDir().mkpath(d);
        return d;
    }
    QString File(const QString& dir, const char* name) const {
        return QDir(dir).filePath(QString::fromLatin1(name));
    }
    void Write(const QString& path, const QByteArray& bytes) const {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }
    void StartInstalled() {
        h.app->paths = ConfigPaths::In(user, {program, system});
        h.StartOffline();
    }
    // The operator's way in: a right double click on the white-light panel, then the word.
    void OpenPopup() {
        SwitchToCalibration();
        QTest::mouseDClick(h.app->CALIBP1, Qt::RightButton);
        ASSERT_TRUE(h.app->PASSWORDP->isVisible());
    }
    void SwitchToCalibration() { QTest::mouseClick(h.app->MAINP->buttonCalibrate, Qt::LeftButton); }
    void Enter(const QString& text) {
        h.popups.shown.clear();
        PasswordEntry* field = h.app->PASSWORDP->field;
        field->clear();
        QTest::keyClicks(field, text);
        QTest::keyClick(field, Qt::Key_Return);
    }

    AppHarness h;
    const QString program = Dir("program");
    const QString system = Dir("etc-varnek");
    const QString user = Dir("user");
};

TEST_F(AccessPasswordTest, AdministratorsFilesAreReadFromTheInstallationOnly) {
    ASSERT_TRUE(
        AccessPassword().Store(File(program, "AccessPassword.cfg"), "Zodaz-64", kFastIterations));
    ASSERT_TRUE(AccessPassword().Store(File(user, "AccessPassword.cfg"), "mine", kFastIterations));
    Write(File(system, "ComPorts.cfg"), "5=/dev/from-etc\n");
    Write(File(user, "ComPorts.cfg"), "5=/dev/from-user\n6=/dev/user-only\n");
    StartInstalled();

    EXPECT_EQ(h.app->transport.portMap.DevicePath(5), "/dev/from-etc");
    EXPECT_EQ(h.app->transport.portMap.DevicePath(6), "/dev/ttyS5");
    EXPECT_EQ(h.app->recorder.RecordFilePath, QDir::toNativeSeparators(File(user, "RecordFile.dat")));

    OpenPopup();
    for (const char* refused : {"varnek", "mine"}) {
        Enter(QString::fromLatin1(refused));
        ASSERT_EQ(h.popups.messages().size(), 1) << refused;
        EXPECT_EQ(Shown(h.popups.messages()[0]), kWrong) << refused;
    }
    Enter(QStringLiteral("Zodaz-64"));
    EXPECT_TRUE(h.popups.shown.isEmpty());
    EXPECT_TRUE(h.app->CALIBP2->isVisible());
}

TEST_F(AccessPasswordTest, DamagedFileLocksThePanelAndSaysHowToMendIt) {
    const QString path = File(program, "AccessPassword.cfg");
    ASSERT_TRUE(AccessPassword().Store(path, "pw", kFastIterations));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray good = f.readAll();
    f.close();
    const auto with = [&good](const char* key, const QByteArray& line) {
        QByteArray out;
        for (const QByteArray& l : good.split('\n'))
            if (!l.isEmpty()) out += (l.startsWith(key) ? line : l) + "\n";
        return out;
    };
    const QByteArray hashLine = good.mid(good.indexOf("hash="));
    struct Case {
        const char* what;
        QByteArray content;
    } const cases[] = {
        {"empty", ""},
        {"truncated", good.left(good.indexOf("hash=") + 20)},
        {"no hash", with("hash=", "")},
        {"unknown algorithm", with("algorithm=", "algorithm=pbkdf2-sha1\r")},
        {"no number", with("iterations=", "iterations=many\r")},
        {"too few", with("iterations=", "iterations=999\r")},
        {"above the cap", with("iterations=", "iterations=1000001\r")},
        {"beyond int", with("iterations=", "iterations=99999999999\r")},
        {"bad hex salt", with("salt=", "salt=zz00112233445566\r")},
        {"odd hex", with("salt=", "salt=0011223344556677f\r")},
        {"short salt", with("salt=", "salt=00112233445566\r")},
        {"twice", good + hashLine},
        {"unknown key", good + "pepper=1\r\n"},
        {"too long", good + QByteArray(5000, '#')},
    };
    for (const Case& c : cases) {
        Write(path, c.content);
        AccessPassword p;
        p.Load(path);
        EXPECT_EQ(p.state(), AccessPassword::State::Damaged) << c.what;
        EXPECT_FALSE(p.Matches("pw")) << c.what;
        EXPECT_FALSE(p.Matches("varnek")) << c.what;
    }
    // A comment and blank lines are allowed; old files with 20000 iterations stay valid.
    Write(path, "# set by service\r\n\r\n" + with("iterations=", "iterations=20000\r"));
    AccessPassword old;
    old.Load(path);
    EXPECT_EQ(old.state(), AccessPassword::State::Stored);
    // A directory or a dangling link where the file belongs is no password file either.
    QFile::remove(path);
    for (const bool directory : {true, false}) {
        ASSERT_TRUE(directory ? QDir().mkdir(path) : QFile::link(File(program, "gone"), path));
        AccessPassword p;
        p.Load(path);
        EXPECT_EQ(p.state(), AccessPassword::State::Damaged) << directory;
        directory ? QDir().rmdir(path) : QFile::remove(path);
    }

    // Through the pop-up: no word opens the panel, and service staff are told what to do.
    Write(path, with("iterations=", "iterations=abc\r"));
    StartInstalled();
    OpenPopup();
    const QLabel* notice = h.app->PASSWORDP->notice;
    EXPECT_TRUE(notice->isVisible());
    EXPECT_TRUE(notice->text().contains(QDir::toNativeSeparators(path)));
    EXPECT_TRUE(notice->text().contains("varnek-passwd"));
    for (const char* word : {"pw", "varnek"}) {
        Enter(QString::fromLatin1(word));
        ASSERT_EQ(h.popups.messages().size(), 1) << word;
        EXPECT_EQ(h.popups.messages()[0].title, "ATTENTION!");
        EXPECT_EQ(h.popups.messages()[0].text, notice->text());
        EXPECT_TRUE(h.app->PASSWORDP->isVisible());
        EXPECT_FALSE(h.app->CALIBP2->isVisible());
    }
}

TEST_F(AccessPasswordTest, OffsetPanelOpensOnlyWithTheExactPassword) {
    ASSERT_TRUE(AccessPassword().Store(h.path("AccessPassword.cfg"), "Zodaz-64", kFastIterations));
    EXPECT_FALSE(h.readFile("AccessPassword.cfg").contains("Zodaz"));
    h.StartOffline();  // a portable install: everything in one directory
    h.app->PASSWORDP->field->setText(QStringLiteral("left over"));
    OpenPopup();
    const PasswordEntry* field = h.app->PASSWORDP->field;
    EXPECT_TRUE(field->ClearText().isEmpty());
    EXPECT_EQ(field->maxLength(), 20);
    EXPECT_EQ(field->MaskCharacter(), QLatin1Char('*'));
    EXPECT_EQ(field->echoMode(), QLineEdit::Password);

    for (const char* attempt : {"zodaz-64", "ZODAZ-64", "Zodaz-6", "Zodaz-64 ", "varnek"}) {
        Enter(QString::fromLatin1(attempt));
        ASSERT_EQ(h.popups.messages().size(), 1) << attempt;
        EXPECT_EQ(Shown(h.popups.messages()[0]), kWrong) << attempt;
        EXPECT_TRUE(h.app->PASSWORDP->isVisible()) << attempt;
        EXPECT_FALSE(h.app->CALIBP2->isVisible()) << attempt;
    }
    // Closing the pop-up gives no access; opening it again starts empty.
    QTest::keyClick(h.app->PASSWORDP.get(), Qt::Key_Escape);
    EXPECT_FALSE(h.app->PASSWORDP->isVisible());
    EXPECT_FALSE(h.app->CALIBP2->isVisible());
    OpenPopup();
    EXPECT_TRUE(field->ClearText().isEmpty());

    Enter(QStringLiteral("Zodaz-64"));
    EXPECT_TRUE(h.popups.shown.isEmpty());
    EXPECT_FALSE(h.app->PASSWORDP->isVisible());
    EXPECT_TRUE(h.app->CALIBP2->isVisible());
    EXPECT_FALSE(h.app->CALIBP1->isVisible());
    EXPECT_EQ(ButtonColour(h.app->MAINP->buttonCalibrate), kGrey);
}

TEST_F(AccessPasswordTest, WithoutFileTheFactoryPasswordAtTheFullWorkFactor) {
    // The built-in hash is the factory word's at the current work factor.
    EXPECT_GE(AccessPassword::kIterations, 600000);
    StartInstalled();
    EXPECT_EQ(h.app->calibration.accessPassword.state(), AccessPassword::State::Factory);
    OpenPopup();
    Enter(QStringLiteral("varnek"));
    EXPECT_TRUE(h.popups.shown.isEmpty());
    EXPECT_TRUE(h.app->CALIBP2->isVisible());
    // The derivation is the standard one (against Qt's own, at small counts; a key longer than
    // the hash block is hashed first).
    const QByteArray salt = QByteArray::fromHex("00112233445566778899");
    for (const QString& word : {QStringLiteral("varnek"), QString(30, QChar(0x20AC)), QString()})
        for (const int n : {1, 2, 1000})
            EXPECT_EQ(AccessPassword::Derive(word, salt, n),
                      QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, word.toUtf8(),
                                                         salt, n, 32))
                << word.size() << " " << n;
}

TEST_F(AccessPasswordTest, PopupBlocksTheFreeStandingPanels) {
    StartInstalled();
    h.app->COLBIGP->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(h.app->COLBIGP.get()));
    QWindow* big = h.app->COLBIGP->windowHandle();
    const QPoint middle = h.app->COLBIGP->rect().center();
    OpenPopup();
    EXPECT_EQ(QApplication::activeModalWidget(), h.app->PASSWORDP.get());
    // A right click hides the big display, unless a modal pop-up blocks it.
    QTest::mouseClick(big, Qt::RightButton, {}, middle);
    EXPECT_TRUE(h.app->COLBIGP->isVisible());
    h.app->PASSWORDP->close();
    QTest::mouseClick(big, Qt::RightButton, {}, middle);
    EXPECT_FALSE(h.app->COLBIGP->isVisible());
}

// ----- varnek-passwd ---------------------------------------------------------------------------

struct ToolRun {
    int exitCode = -1;
    QString output;
};

// varnek-passwd for the program in `program`, with `input` on its standard input.
ToolRun RunPasswd(const QString& system, const QString& program, const QByteArray& input) {
    QProcess p;
    p.start(QStringLiteral(VARNEK_PASSWD_PROGRAM), {"--system-dir", system, program});
    p.write(input);
    p.closeWriteChannel();
    EXPECT_TRUE(p.waitForFinished(60000));
    return ToolRun{p.exitCode(),
                   QString::fromLocal8Bit(p.readAllStandardOutput() + p.readAllStandardError())};
}

TEST_F(AccessPasswordTest, PasswdToolWritesWhereTheProgramReads) {
    const auto run = [this](const QByteArray& input) { return RunPasswd(system, program, input); };
    const QString inProgram = File(program, "AccessPassword.cfg");
    const QString inSystem = File(system, "AccessPassword.cfg");

    // Refused input changes nothing.
    for (const QByteArray& input :
         {QByteArray("one\ntwo\n"), QByteArray("only-once\n"), QByteArray(""), QByteArray("\n\n"),
          QByteArray(21, 'x') + "\n" + QByteArray(21, 'x') + "\n"}) {
        const ToolRun r = run(input);
        EXPECT_EQ(r.exitCode, 1) << input.toStdString() << r.output.toStdString();
        EXPECT_FALSE(QFile::exists(inProgram));
        EXPECT_FALSE(QFile::exists(inSystem));
    }

    // A copy in force in the system directory is the one that is set.
    ASSERT_TRUE(AccessPassword().Store(inSystem, "old", kFastIterations));
    ToolRun r = run("Zodaz-64\nZodaz-64\n");
    EXPECT_EQ(r.exitCode, 0) << r.output.toStdString();
    EXPECT_TRUE(r.output.contains(QDir::toNativeSeparators(inSystem))) << r.output.toStdString();
    EXPECT_FALSE(QFile::exists(inProgram));

    // Without one it goes next to the program (which the tool can write here), from a pipe,
    // with both lines in one write; the program takes it.
    QFile::remove(inSystem);
    r = run("Zodaz-64\r\nZodaz-64\r\n");
    EXPECT_EQ(r.exitCode, 0) << r.output.toStdString();
    EXPECT_TRUE(r.output.contains(QDir::toNativeSeparators(inProgram))) << r.output.toStdString();
    QFile written(inProgram);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    const QByteArray content = written.readAll();
    EXPECT_TRUE(content.contains("iterations=600000\r\n"));
    EXPECT_FALSE(content.contains("Zodaz"));
    // Every operator's program reads it, whatever the umask of whoever set it.
    EXPECT_TRUE(written.permissions() & QFile::ReadOther);

    StartInstalled();
    OpenPopup();
    Enter(QStringLiteral("Zodaz-64"));
    EXPECT_TRUE(h.popups.shown.isEmpty());
    EXPECT_TRUE(h.app->CALIBP2->isVisible());
}

// A symbolic link where the file belongs (planted by whoever may write that directory) is not
// written through: its target keeps its bytes and its permissions, whether it exists or not.
TEST_F(AccessPasswordTest, PasswdToolRefusesASymbolicLink) {
    const QString elsewhere = Dir("elsewhere");
    const QString victim = File(elsewhere, "victim.txt");
    const QString link = File(program, "AccessPassword.cfg");
    for (const bool targetExists : {true, false}) {
        SCOPED_TRACE(targetExists ? "link to a file" : "dangling link");
        QFile::remove(link);
        QFile::remove(victim);
        if (targetExists) {
            Write(victim, "private\n");
            ASSERT_TRUE(QFile::setPermissions(victim, QFile::ReadOwner | QFile::WriteOwner));
        }
        ASSERT_TRUE(QFile::link(victim, link));

        const ToolRun r = RunPasswd(system, program, "Zodaz-64\nZodaz-64\n");
        EXPECT_EQ(r.exitCode, 1) << r.output.toStdString();
        EXPECT_TRUE(r.output.contains(QStringLiteral("%1 is a symbolic link").arg(link)))
            << r.output.toStdString();
        EXPECT_TRUE(QFileInfo(link).isSymbolicLink());
        EXPECT_EQ(QFileInfo(link).symLinkTarget(), victim);
        EXPECT_EQ(QFile::exists(victim), targetExists);
        if (targetExists) {
            QFile f(victim);
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            EXPECT_EQ(f.readAll(), "private\n");
            EXPECT_EQ(f.permissions() & (QFile::ReadGroup | QFile::ReadOther), 0);
        }
        EXPECT_FALSE(QFile::exists(File(system, "AccessPassword.cfg")));
    }
    // The store itself, as the program's other callers use it, refuses too.
    EXPECT_FALSE(AccessPassword().Store(link, "pw", kFastIterations));
    EXPECT_FALSE(QFile::exists(victim));
}

}  // namespace
}  // namespace varnek::apptest
