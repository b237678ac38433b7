// Temporary files that a killed save leaves beside the file it was saving: the next save of that
// file removes them, and so does the program's start for its own files; nothing else in the
// directory is touched (other names, other files' temporaries, a folder or a symbolic link
// named like one). The kill test shows that kills leave such files; here they are put there as
// a kill leaves them, named as the writers name them and half written, beside what must stay.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "SaveContents.h"
#include "app/App.h"
#include "app/Startup.h"
#include "core/FileNames.h"
#include "core/Popups.h"

namespace varnek::stress {
namespace {

// How the writers name a save's temporary: "<name>.varnek-save.XXXXXX".
QString LeftTemporary(const char* fileName, const char* random = "kT3qZ9") {
    return QLatin1String(fileName) + QStringLiteral(".varnek-save.") + QLatin1String(random);
}

// Names beside `fileName` that are not its writer's temporaries, and must stay: among them an
// operator's own copy with six letters after the name, just like a random part.
QStringList OtherNames(const char* fileName) {
    const QString name = QLatin1String(fileName);
    return {name + QStringLiteral(".bak"),
            name + QStringLiteral(".backup"),
            name + QStringLiteral(".kT3qZ9"),
            QStringLiteral(".") + name + QStringLiteral(".kT3qZ9"),
            name + QStringLiteral(".varnek-save.kT3qZ"),    // five characters
            name + QStringLiteral(".varnek-save.kT3qZ9x"),  // seven
            name + QStringLiteral(".varnek-save.kT-qZ9"),
            QStringLiteral("x") + name + QStringLiteral(".varnek-save.kT3qZ9"),
            QStringLiteral("Other.cfg.varnek-save.kT3qZ9")};
}

class LeftTemporaries : public ::testing::Test {
protected:
    // Puts two temporaries of `fileName` there as a kill leaves them, a folder and a symbolic
    // link named like them, and the other names.
    void Leave(const char* fileName) {
        for (const char* random : {"kT3qZ9", "00aZzb"}) {
            QFile f(dir.filePath(LeftTemporary(fileName, random)));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("1\r\n20");
        }
        ASSERT_TRUE(QDir(dir.path()).mkdir(LeftTemporary(fileName, "Dir123")));
        ASSERT_EQ(::symlink(outside.filePath(QStringLiteral("kept")).toLocal8Bit().constData(),
                            dir.filePath(LeftTemporary(fileName, "Lnk123")).toLocal8Bit().constData()),
                  0);
        for (const QString& name : OtherNames(fileName)) {
            QFile f(dir.filePath(name));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        }
        kept << OtherNames(fileName) << LeftTemporary(fileName, "Dir123")
             << LeftTemporary(fileName, "Lnk123");
    }
    // The names in the directory, sorted, one a line.
    std::string Entries() const {
        return QDir(dir.path())
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                       QDir::Name)
            .join(QLatin1Char('\n'))
            .toStdString();
    }
    std::string Expected(QStringList files) const {
        files << kept;
        files.removeDuplicates();
        files.sort();
        return files.join(QLatin1Char('\n')).toStdString();
    }

    QTemporaryDir dir;
    QTemporaryDir outside;  // where the symbolic links point
    QStringList kept;
};

TEST_F(LeftTemporaries, TheNextSaveOfAFileRemovesItsOwnAndNothingElse) {
    ASSERT_TRUE(dir.isValid() && outside.isValid());
    for (const KindInfo& kind : kKinds) {
        if (kind.kind == Kind::Record) continue;  // appended, never through a temporary
        SCOPED_TRACE(kind.fileName);
        const QString path = dir.filePath(QLatin1String(kind.fileName));
        ASSERT_TRUE(Save(kind.kind, path, 1));
        Leave(kind.fileName);
        ASSERT_TRUE(Save(kind.kind, path, 2));
    }
    QStringList files;
    for (const KindInfo& kind : kKinds)
        if (kind.kind != Kind::Record) files << QLatin1String(kind.fileName);
    EXPECT_EQ(Entries(), Expected(files));
    // Each file holds what its last save wrote.
    const auto read = ReadComSettings(dir.filePath(QLatin1String(files::kComSettings)), {});
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(read->ComPort, ComSettingsContent(2).ComPort);
    EXPECT_EQ(ReadServerHistory(dir.filePath(QLatin1String(files::kServerHistory))),
              ServerHistoryContent(2));
    AccessPassword password;
    password.Load(dir.filePath(QLatin1String(files::kAccessPassword)));
    EXPECT_TRUE(password.Matches(Password(2)));
}

TEST_F(LeftTemporaries, TheProgramsStartRemovesThoseOfItsFiles) {
    ASSERT_TRUE(dir.isValid() && outside.isValid());
    const char* own[] = {files::kComSettings, files::kServerHistory, files::kStartupFile,
                         files::kParameterFile, files::kAccessPassword};
    const QByteArray comSettings = "0\r\n1\r\n1\r\n\r\n\r\n";
    {
        QFile f(dir.filePath(QLatin1String(files::kComSettings)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(comSettings);
    }
    for (const char* name : own) Leave(name);
    ScriptedPopups popups;
    App app(popups, dir.path());
    app.transport.portMap.SetEntry(1, QString());  // COM port 1 reaches nothing: no sensor
    StartProgram(app);
    EXPECT_EQ(Entries(), Expected({QLatin1String(files::kComSettings)}));
    QFile f(dir.filePath(QLatin1String(files::kComSettings)));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), comSettings);
}

}  // namespace
}  // namespace varnek::stress
