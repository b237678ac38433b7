// The table-attributes panel as the operator uses it: row colours assigned with the controls,
// the indicator mode, and the attribute files saved, loaded and read at start-up. A damaged
// file changes nothing at all.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFrame>
#include <QPushButton>
#include <QTest>
#include <unistd.h>
#include <vector>

#include "AppHarness.h"
#include "app/MainPanel.h"
#include "app/display/ColourSpaceGraphs.h"
#include "app/display/DataPanel.h"
#include "app/display/SidesViewPanel.h"
#include "app/settings/TeachTablePanel.h"
#include "app/tableattr/ColourSelector.h"
#include "app/tableattr/TableAttrPanel.h"
#include "app/tableattr/TableAttributeFile.h"
#include "toolkit/Graph.h"
#include "toolkit/TableCells.h"
#include "toolkit/ValueRing.h"
#include "toolkit/WordSpin.h"
#include "toolkit/WordTable.h"

namespace varnek::apptest {
namespace {

QString Digits(int n) {
    QString s;
    // Builds a string of n digits that cycle from 0 to 9 and start again, so Digits(12) is
    // "012345678901"; the length of the string is then visible in its last digits.
    for (int i = 0; i < n; ++i) s += QChar(u'0' + i % 10);
    return s;
}

// Everything a load may change: the 45 colours, the 15 texts and the indicator cells of the
// three grids.
struct Attributes {
    std::array<int, kRowIndicatorColours> colours{};
    QStringList texts;
    QList<Rgb> cells;
};

// Reads back what the panels show: a copy of the stored colours, then the text of each teach-table
// row, taken one-based from table row 1. For each row it also takes the three indicator cells,
// interleaved per row, so one list comparison checks all three grids at once.
Attributes Shown(App& app) {
    Attributes a{app.colourSpace.RowIndicatorColours, {}, {}};
    for (int row = 1; row <= kCttRows; ++row) {
        a.texts << GetTableCellText(app.TAP->rowTextTable, 1, row);
        // These are column 6 of the teach table, column 2 of the groups grid and column 2 of the
        // row-text table, all holding the indicator colour of the same row.
        a.cells << GetTableCellBackground(app.TTP->gridCtt, 6, row)
                << GetTableCellBackground(app.PGROUP->gridGroups, 2, row)
                << GetTableCellBackground(app.TAP->rowTextTable, 2, row);
    }
    return a;
}

// EXPECT rather than ASSERT, so that a mismatch in the colours still lets the texts and cells be
// compared and reported.
void ExpectSame(const Attributes& got, const Attributes& want) {
    EXPECT_EQ(got.colours, want.colours);
    EXPECT_EQ(got.texts, want.texts);
    EXPECT_EQ(got.cells, want.cells);
}

// The colours of rows 0-14 in all three grids, as RowIndicatorColours has them.
void ExpectCellsFollowColours(App& app) {
    for (int r = 0; r < kCttRows; ++r) {
        // Grid rows are one-based and colour indices zero-based, so colour r is compared with grid
        // row r + 1; the streamed r names the failing row.
        const Rgb c = app.colourSpace.RowIndicatorColours[static_cast<std::size_t>(r)];
        EXPECT_EQ(GetTableCellBackground(app.TTP->gridCtt, 6, r + 1), c) << r;
        EXPECT_EQ(GetTableCellBackground(app.PGROUP->gridGroups, 2, r + 1), c) << r;
        EXPECT_EQ(GetTableCellBackground(app.TAP->rowTextTable, 2, r + 1), c) << r;
    }
}

// Counts the plots that are arcs drawn in exactly this colour; each bool adds 0 or 1.
int ArcsOfColour(const Graph* g, Rgb colour) {
    int n = 0;
    for (int h : g->plotHandles())
        n += g->plotKind(h) == Graph::PlotKind::Arc && g->plotColour(h) == colour;
    return n;
}

class TableAttributesTest : public ::testing::Test {
protected:
    // The main window must be the active window before clicks and key events can reach its
    // widgets. Once the table-attribute button has been clicked, every test can assume the panel
    // is open.
    void SetUp() override {
        h.StartOffline();
        QWidget* main = h.app->MAINP.get();
        main->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(main));
        // If this click does not show the panel, the ASSERT below ends the set-up, and the test
        // body does not run.
        QTest::mouseClick(h.app->MAINP->buttonTableAttr, Qt::LeftButton);
        ASSERT_TRUE(tap().isVisible());
    }
    TableAttrPanel& tap() { return *h.app->TAP; }
    void Click(QPushButton* b) { QTest::mouseClick(b, Qt::LeftButton); }
    // Keys as the operator types them: each to whichever widget has the focus by then.
    static void TypeKeys(const QString& keys) {
        // The focus widget is looked up again for each key, so that keys after the first reach an
        // editor that an earlier key may have opened in place of the table.
        for (const QChar c : keys) QTest::keyClicks(QApplication::focusWidget(), QString(c));
    }
    static void TypeInto(QWidget* field, const QString& keys) {
        field->setFocus();
        // Ctrl+A selects the text already in the field, so the typed keys replace it rather than
        // adding to it; Return then commits the value.
        QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(field, keys);
        QTest::keyClick(field, Qt::Key_Return);
    }
    // Distinct texts and colours, the hidden colours 15-44 included.
    void FillDistinct(int seed) {
        // The colours are masked to 24 bits. For example, seed 1 gives 0x010203 for i = 0 and
        // 0x040404 for i = 1, and each step of i adds 0x030201. A different seed shifts every
        // colour, so two fills never look alike.
        for (int i = 0; i < kRowIndicatorColours; ++i)
            h.app->colourSpace.RowIndicatorColours[static_cast<std::size_t>(i)] =
                (seed * 0x10203 + i * 0x30201) & 0xFFFFFF;
        for (int row = 1; row <= kCttRows; ++row)
            SetTableCellText(tap().rowTextTable, 1, row,
                             QStringLiteral("text %1 of %2").arg(row).arg(seed));
        // The colours are written straight into colourSpace above, so this call comes last, once
        // the colours and texts are in place.
        ColourRowIndicators(*h.app);
    }
    // Queues the answer for the next file dialog: a result code and the file's full path inside
    // the harness directory. A dialog that finds no queued answer counts as cancelled, as the SAVE
    // and GET clicks after the second fill show.
    void Answer(int result, const char* file) {
        h.popups.fileAnswers.append({result, h.path(file)});
    }

    AppHarness h;
};

TEST_F(TableAttributesTest, SavedFileLoadsBackWhole) {
    FillDistinct(1);
    // This empties table row 3, which is the third text; in the saved file it becomes line index
    // 47, holding only "\r".
    SetTableCellText(tap().rowTextTable, 1, 3, QString());  // an empty text
    // The operator types 100 characters into row 0 and clicks SAVE without Enter: the table
    // takes 99 of them, and the typed text is what is saved.
    WordTable* table = tap().rowTextTable;
    // Cell (0, 0) is table row 1, whose text is saved first, right after the colour lines.
    table->setFocus();
    table->setCurrentCell(0, 0);
    TypeKeys(Digits(100));
    Answer(2, "Mine.cfg");
    Click(tap().buttonSaveArray);

    const FileSelectRequest& asked = h.popups.lastFileRequest;
    EXPECT_EQ(asked.defaultDirectory, h.app->paths.ProjectDir);
    EXPECT_EQ(asked.defaultFileName, QStringLiteral("TableAttributes.cfg"));
    EXPECT_EQ(asked.filter, QStringLiteral("*.cfg"));
    EXPECT_EQ(asked.title, QStringLiteral("TableAttributes"));
    EXPECT_TRUE(asked.allowCreateDirectories);
    EXPECT_FALSE(asked.mustExist);
    // The snapshot is taken after the save, so it holds the 99 characters the table kept; the
    // later load must bring back exactly this.
    const Attributes saved = Shown(*h.app);
    EXPECT_EQ(saved.texts[0], Digits(99));
    const QList<QByteArray> lines = h.readFile("Mine.cfg").split('\n');
    // The file has 60 lines, each ending in "\r\n": 45 colour lines followed by 15 text lines.
    // Splitting at '\n' leaves one more, empty piece after the last newline, which makes 61.
    ASSERT_EQ(lines.size(), 61);
    // Index 45 is the first line after the colours, that is, the text of table row 1.
    EXPECT_EQ(lines[45], Digits(99).toLatin1() + "\r");
    EXPECT_EQ(lines[47], "\r");
    // Written through a temporary file that was renamed into place.
    EXPECT_EQ(QDir(h.dir.path()).entryList({QStringLiteral("Mine.cfg*")}, QDir::Files),
              QStringList{"Mine.cfg"});

    // A second, different fill means a load that did nothing could not pass by accident.
    FillDistinct(2);
    const Attributes changed = Shown(*h.app);
    Click(tap().buttonSaveArray);  // cancelled: nothing written
    Click(tap().buttonGetArray);   // cancelled: nothing read
    ExpectSame(Shown(*h.app), changed);
    EXPECT_EQ(QDir(h.dir.path()).entryList({QStringLiteral("*.cfg")}, QDir::Files),
              QStringList{"Mine.cfg"});

    Answer(1, "Mine.cfg");
    Click(tap().buttonGetArray);
    // Loading asks for a file that must exist, whereas saving does not.
    EXPECT_TRUE(h.popups.lastFileRequest.mustExist);
    ExpectSame(Shown(*h.app), saved);
    ExpectCellsFollowColours(*h.app);
    EXPECT_TRUE(h.popups.messages().isEmpty());
}

TEST_F(TableAttributesTest, DamagedFileChangesNothing) {
    // The first kAttributeColours default colours are XORed with 0x0F0F0F, so that 0xFFFFFF, for
    // example, becomes 0xF0F0F0. Each of them then differs from its default, while the colours
    // after them keep their defaults.
    TableAttributes good;
    good.colours = DefaultRowIndicatorColours();
    for (int i = 0; i < kAttributeColours; ++i)
        good.colours[static_cast<std::size_t>(i)] ^= 0x0F0F0F;
    for (int r = 0; r < kAttributeRows; ++r)
        good.texts[static_cast<std::size_t>(r)] = QStringLiteral("from file %1").arg(r);
    // goodBytes is a well-formed file. Every damaged case below is cut from it or edited from it,
    // except the binary one.
    const QByteArray goodBytes = FormatTableAttributes(good);
    QByteArray binary;
    // Every 53rd byte, counting from i = 0, is a newline; the others are (i*71+3)&0xFF, so i = 1
    // gives 74. The mid(1) below drops the newline at index 0, so the file does not begin with an
    // empty line.
    for (int i = 0; i < 3000; ++i)
        binary += static_cast<char>(i % 53 == 0 ? '\n' : (i * 71 + 3) & 0xFF);

    // The panel state is set to values unlike the file's, so a partial load would show up as a
    // difference from `before`.
    FillDistinct(3);
    const Attributes before = Shown(*h.app);
    // Each refusal says so in a pop-up naming the file and what is wrong with it.
    struct Damaged {
        const char* name;
        QByteArray bytes;
        // This is the reason spliced into the pop-up. For "short", the file is cut just before the
        // text "from file 9", which leaves the 45 colour lines and the texts of rows 0 to 8, 54
        // lines in all.
        const char* why;
    } const damaged[] = {
        {"short", goodBytes.left(goodBytes.indexOf("from file 9")),
         "the file holds only 54 lines, 60 are needed"},
        {"non-numeric colour",
         QByteArray(goodBytes).replace(QByteArray::number(good.colours[20]), "red"),
         "line 6 holds 'red', which is not a colour number"},
        {"binary", binary.mid(1), "line 1 holds bytes that are not text"},
        {"empty colour line", "\r\n" + goodBytes, "line 1 holds no colour number"},
    };
    for (const Damaged& d : damaged) {
        SCOPED_TRACE(d.name);
        h.writeFile("Damaged.cfg", d.bytes);
        // Clearing the pop-ups first means the single message counted below comes from this click
        // alone.
        h.popups.shown.clear();
        Answer(1, "Damaged.cfg");
        Click(tap().buttonGetArray);
        ExpectSame(Shown(*h.app), before);
        ASSERT_EQ(h.popups.messages().size(), 1);
        EXPECT_EQ(h.popups.messages()[0].title, QStringLiteral("ATTENTION!"));
        EXPECT_EQ(h.popups.messages()[0].text.toStdString(),
                  QStringLiteral("The table attributes were not loaded because %1: \n%2 \n\nNo colour "
                                 "and no row text was changed.")
                      .arg(QString::fromLatin1(d.why), QDir::toNativeSeparators(h.path("Damaged.cfg")))
                      .toStdString());
    }
    // Neither is a file that is not a regular file read, nor one that cannot be opened.
    ASSERT_TRUE(QDir(h.dir.path()).mkdir(QStringLiteral("Folder.cfg")));
    std::vector<std::pair<const char*, const char*>> unreadable = {
        {"Folder.cfg", "it is not a regular file"}};
    if (::geteuid() != 0) {  // permissions do not keep the superuser out
        h.writeFile("Locked.cfg", goodBytes);
        // With only the owner's write permission left, opening the file for reading fails for
        // anyone but the superuser.
        QFile::setPermissions(h.path("Locked.cfg"), QFile::WriteOwner);
        unreadable.push_back({"Locked.cfg", "it cannot be opened"});
    }
    for (const auto& [file, why] : unreadable) {
        SCOPED_TRACE(file);
        h.popups.shown.clear();
        Answer(1, file);
        Click(tap().buttonGetArray);
        ExpectSame(Shown(*h.app), before);
        ASSERT_EQ(h.popups.messages().size(), 1);
        // Only the start of the message is compared: the reason and the native path. The text
        // after them is not checked here.
        EXPECT_TRUE(h.popups.messages()[0].text.startsWith(
            QStringLiteral("The table attributes were not loaded because %1: \n%2 ")
                .arg(QString::fromLatin1(why), QDir::toNativeSeparators(h.path(file)))));
    }
    h.popups.shown.clear();

    // A text longer than the table takes is cut to 99 characters; the rest of the file is
    // taken as it stands.
    good.texts[4] = Digits(99);
    // The text of row 4 is replaced by 100 digits. The expected value set just above is the same
    // row cut to 99 digits, while the other 14 texts and all colours load unchanged.
    h.writeFile("Long.cfg", QByteArray(goodBytes).replace("from file 4", Digits(100).toLatin1()));
    Answer(1, "Long.cfg");
    Click(tap().buttonGetArray);
    const Attributes loaded = Shown(*h.app);
    // The whole colour array is compared, so the colours that kept their defaults must load as
    // well.
    EXPECT_EQ(loaded.colours, good.colours);
    for (int r = 0; r < kAttributeRows; ++r)
        EXPECT_EQ(loaded.texts[r], good.texts[static_cast<std::size_t>(r)]) << r;
    ExpectCellsFollowColours(*h.app);
    EXPECT_TRUE(h.popups.messages().isEmpty());
}

TEST_F(TableAttributesTest, StartupFileIsReplacedAndReadAtTheNextStart) {
    FillDistinct(4);
    Click(tap().buttonSetStartupArray);
    FillDistinct(5);
    Click(tap().buttonSetStartupArray);  // replaces the first one
    const QByteArray written = h.readFile("StartupFile.cfg");
    // The saved file must hold what the panels present after the second fill, not the first, which
    // shows the second click overwrote the file.
    EXPECT_EQ(written, FormatTableAttributes(PresentTableAttributes(*h.app)));
    // Each click shows one message, so index 1 is the confirmation of the replacing save.
    ASSERT_EQ(h.popups.messages().size(), 2);
    EXPECT_EQ(h.popups.messages()[1].title, QStringLiteral("INFO!"));
    EXPECT_EQ(h.popups.messages()[1].text,
              QStringLiteral("File has been saved as \nstartup configuration file."));

    // A second harness starts with the saved file already in place. What it shows at start-up must
    // match what the first app shows now.
    AppHarness next;
    next.writeFile("StartupFile.cfg", written);
    next.StartOffline();
    ExpectSame(Shown(*next.app), Shown(*h.app));

    // A damaged start-up file leaves the built-in colours and empty texts.
    AppHarness damaged;
    // Half of the file is cut away, so too few lines remain for a valid load at start-up.
    damaged.writeFile("StartupFile.cfg", written.left(written.size() / 2));
    damaged.StartOffline();
    EXPECT_EQ(damaged.app->colourSpace.RowIndicatorColours, DefaultRowIndicatorColours());
    // The expected list is kCttRows empty strings, one per row.
    EXPECT_EQ(Shown(*damaged.app).texts, QStringList(kCttRows, QString()));
    ExpectCellsFollowColours(*damaged.app);

}

TEST_F(TableAttributesTest, FailedSaveNamesTheFileAndTheFault) {
    const QString saveFailed = QStringLiteral("The table attributes could not be saved because %1: \n%2");
    const QString startupFailed =
        QStringLiteral("The startup configuration file could not be saved because %1: \n%2");
    struct Case {
        const char* name;
        QPushButton* button;
        QString file;
        QString text;
        const char* why;
    };
    std::vector<Case> cases = {
        {"save into a folder that does not exist", tap().buttonSaveArray, h.path("Gone/Mine.cfg"),
         saveFailed, "its folder does not exist"},
        {"start-up file that is a folder", tap().buttonSetStartupArray, h.path("StartupFile.cfg"),
         startupFailed, "it is a folder"},
    };
    // A folder with the start-up file's name takes its place, so the write meets a folder instead
    // of a file.
    ASSERT_TRUE(QDir(h.dir.path()).mkdir(QStringLiteral("StartupFile.cfg")));
    const QString locked = h.path("Locked");
    if (::geteuid() != 0) {  // permissions do not keep the superuser out
        ASSERT_TRUE(QDir(h.dir.path()).mkdir(QStringLiteral("Locked")));
        // With read and execute but no write permission, no file can be created inside the folder;
        // the superuser would bypass this, hence the check above.
        QFile::setPermissions(locked, QFile::ReadOwner | QFile::ExeOwner);
        cases.push_back({"save into a folder that cannot be written to", tap().buttonSaveArray,
                         locked + QStringLiteral("/Mine.cfg"), saveFailed,
                         "its folder cannot be written to"});
    }
    FillDistinct(6);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        h.popups.shown.clear();
        // The answer is queued here with the full path stored in the case, because one of these
        // paths points into a subfolder.
        h.popups.fileAnswers.append({2, c.file});
        Click(c.button);
        // Only the fault: a message that the file was saved would be false.
        ASSERT_EQ(h.popups.messages().size(), 1);
        EXPECT_EQ(h.popups.messages()[0].title, QStringLiteral("ATTENTION!"));
        EXPECT_EQ(h.popups.messages()[0].text,
                  c.text.arg(QString::fromLatin1(c.why), QDir::toNativeSeparators(c.file)));
    }
    // This gives the owner write permission back on Locked. When the folder was never made, as for
    // the superuser, the call finds no file and changes nothing.
    QFile::setPermissions(locked, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

TEST_F(TableAttributesTest, AutomaticModeDimsTheHandControlsAndShowsTheColourPatch) {
    QFrame* patch = h.app->DATAP->colourPatch;
    QWidget* const hand[] = {tap().editRow, tap().editColorNumericRow, tap().buttonSetRowColor};
    ASSERT_TRUE(h.app->DATAP->isVisible());
    // The indicator mode starts as manual, so the first pass of the loop below needs no key.
    EXPECT_EQ(tap().editSetColor->GetValue(), kIndicatorManual);
    // Going from manual to automatic and back checks both switches of the dimming and of the
    // colour patch.
    for (const bool automatic : {false, true, false}) {
        SCOPED_TRACE(automatic ? "Automatically" : "Manually");
        // A key is sent only when the mode must change: Down moves to automatic and Up back to
        // manual, as the SCOPED_TRACE names them.
        if (automatic != AutomaticIndicatorColours(*h.app)) {
            tap().editSetColor->setFocus();
            QTest::keyClick(tap().editSetColor, automatic ? Qt::Key_Down : Qt::Key_Up);
        }
        ASSERT_EQ(AutomaticIndicatorColours(*h.app), automatic);
        for (QWidget* w : hand) EXPECT_EQ(Dimmed(w), automatic) << w->metaObject()->className();
        EXPECT_EQ(patch->isVisible(), automatic);
    }
}

TEST_F(TableAttributesTest, AssignedColourReachesTheGridsAndTheFiguresShown) {
    ColourSelector* colour = tap().editColorNumericRow;
    // The "Other..." choice calls this function in place of a colour dialog, so End always yields
    // 0x123456.
    colour->chooseOther = [](Rgb) { return std::optional<Rgb>(0x123456); };
    const DataPanel& d = *h.app->DATAP;
    struct Case {
        const char* row;
        Qt::Key key;  // Down: the next colour of the list; End: "Other..."
        Rgb want;
        bool figuresShown;
    } const cases[] = {
        {"7", Qt::Key_Down, 0xC0C0C0, true},  // after white comes light grey, no row's colour yet
        {"14", Qt::Key_End, 0x123456, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        const int row = QString::fromLatin1(c.row).toInt();
        // The first case draws the figures, so the arcs can follow the new colour. The second
        // clears every graph beforehand, to show that assigning a colour draws nothing new.
        if (c.figuresShown) {
            DrawTeachTableGraphs(*h.app);  // as after Go
        } else {
            const SidesViewPanel& sides = *h.app->P3SIDESVIEW;
            for (Graph* g :
                 {d.pairGraphSmall, d.pairGraphLarge, sides.SideXY, sides.SideXZ, sides.SideYZ})
                g->DeleteGraphPlot(Graph::kAllPlots);  // as after a reset of the teach table
        }
        // The row's old colour is kept, to show that no arc is still drawn in it.
        const Rgb old = h.app->colourSpace.RowIndicatorColours[static_cast<std::size_t>(row)];
        const std::array<int, kRowIndicatorColours> before = h.app->colourSpace.RowIndicatorColours;

        TypeInto(tap().editRow, QString::fromLatin1(c.row));
        colour->setFocus();
        // Starting from white makes each key land on a known colour: Down gives the next colour
        // after white, and End gives the "Other..." result.
        colour->SetColour(0xFFFFFF);
        QTest::keyClick(colour, c.key);
        ASSERT_EQ(colour->GetColour(), c.want);
        // Choosing a colour in the selector alone must leave the stored colours unchanged; only
        // SET ROW COLOR applies it.
        EXPECT_EQ(h.app->colourSpace.RowIndicatorColours, before);  // choosing alone colours nothing
        Click(tap().buttonSetRowColor);

        std::array<int, kRowIndicatorColours> want = before;
        // Only the typed row's colour may change; every other entry, the hidden ones included,
        // must stay as in `before`.
        want[static_cast<std::size_t>(row)] = c.want;
        EXPECT_EQ(h.app->colourSpace.RowIndicatorColours, want);
        ExpectCellsFollowColours(*h.app);
        if (c.figuresShown) {
            // The circle for the row is drawn as three arcs, so three plots in the new colour are
            // expected.
            EXPECT_EQ(ArcsOfColour(d.pairGraphSmall, c.want), 3);  // a thick circle of three arcs
            EXPECT_EQ(ArcsOfColour(d.pairGraphSmall, old), 0);
        } else {
            EXPECT_EQ(d.pairGraphSmall->plotCount(), 0);  // nothing drawn that was not there
        }
    }
}

TEST_F(TableAttributesTest, RightClickHelpIsTitledInfo) {
    struct Case {
        QWidget* button;
        QString text;
    };
    const Case cases[] = {
        {tap().buttonSaveArray,
         QStringLiteral("Indicator colors and row specifications \n will be saved to a selectable "
                        "file. \n Attention! The table attributes will be stored \n at the hard "
                        "disk and NOT in the sensor.")},
        {tap().buttonGetArray,
         QStringLiteral("Indicator colors and row specifications will be \n read from a selectable "
                        "file from the hard disk \n and assigned to the teach table and "
                        "specification table.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button->objectName().toStdString());
        h.popups.shown.clear();
        // Right-clicking a button shows its help text, and must not trigger its save or load.
        QTest::mouseClick(c.button, Qt::RightButton);
        ASSERT_EQ(h.popups.messages().size(), 1);
        EXPECT_EQ(h.popups.messages()[0].title, QStringLiteral("Info"));
        EXPECT_EQ(h.popups.messages()[0].text.toStdString(), c.text.toStdString());
        // A right click that had opened a file dialog would have left a title in lastFileRequest,
        // so an empty title shows no file was read or written.
        EXPECT_TRUE(h.popups.lastFileRequest.title.isEmpty());  // the right click read or wrote nothing
    }
}

}  // namespace
}  // namespace varnek::apptest
