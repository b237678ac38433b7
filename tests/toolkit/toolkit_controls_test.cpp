// Toolkit layer, input controls: the server-name history combo box, the password entry and
// the value holders (ring, numeric field, slider). Runs offscreen.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QSlider>
#include <QTest>
#include <functional>

#include "toolkit/HistoryCombo.h"
#include "toolkit/Led.h"
#include "toolkit/PasswordEntry.h"
#include "toolkit/ValueRing.h"
#include "toolkit/WordSlider.h"
#include "toolkit/WordSpin.h"

namespace varnek {
namespace {

QStringList Items(const HistoryCombo& combo) {
    QStringList items;
    for (int i = 0; i < combo.Count(); ++i) items << combo.ItemText(i);
    return items;
}

// Sends the focus-out event straight to the widget, synchronously and with a tab reason, without
// moving real focus, so a test can see what leaving the box does.
void FocusOut(QWidget* w) {
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(w, &out);
}

// ----- History combo box -----------------------------------------------------------------------

TEST(HistoryComboTest, ListChangesNeverTouchTheTypedText) {
    // InsertItem at 0 into the empty list, at 0 again, then at 99 (past the end) gives second,
    // first, last, while the typed text stays as typed and nothing is committed.
    HistoryCombo combo;
    QSignalSpy commits(&combo, &HistoryCombo::committed);
    QTest::keyClicks(&combo, "10.0.0.7");
    combo.InsertItem(0, "first");  // into the empty list
    combo.InsertItem(0, "second");
    combo.InsertItem(99, "last");
    EXPECT_EQ(combo.Text(), "10.0.0.7");
    EXPECT_EQ(Items(combo), (QStringList{"second", "first", "last"}));

    combo.SetText("second");
    // Removing the entry that matches the text still leaves the text as it was.
    combo.DeleteItem(0);  // the entry matching the text
    EXPECT_EQ(combo.Text(), "second");
    // DeleteFrom(1) drops every entry from index 1 to the end; here that is "last", which leaves
    // only "first".
    combo.DeleteFrom(1);
    EXPECT_EQ(Items(combo), QStringList{"first"});
    EXPECT_EQ(combo.Text(), "second");
    EXPECT_EQ(commits.count(), 0);
}

// Lookups are exact and case-sensitive: a prefix ("sensor") or another case ("SENSOR-1") gives -1.
TEST(HistoryComboTest, IndexOfIsExact) {
    HistoryCombo combo;
    for (const char* name : {"sensor-1", "Sensor-1", "sensor-10"})
        combo.InsertItem(combo.Count(), name);
    EXPECT_EQ(combo.IndexOf("sensor-1"), 0);
    EXPECT_EQ(combo.IndexOf("Sensor-1"), 1);
    EXPECT_EQ(combo.IndexOf("sensor-10"), 2);
    EXPECT_EQ(combo.IndexOf("sensor"), -1);
    EXPECT_EQ(combo.IndexOf("SENSOR-1"), -1);
}

TEST(HistoryComboTest, MostRecentFirstWithTenEntries) {
    // The history update: remove the name if listed, insert it on top, cut after ten.
    HistoryCombo combo;
    // After host0..host9 the list reads host9..host0 from the top, so host7 sits at index 2; using
    // it again moves it to the top ahead of host9 and host8. Using host10 then makes eleven
    // entries, and DeleteFrom(10) drops host0.
    auto use = [&](const QString& name) {
        combo.SetText(name);
        if (const int at = combo.IndexOf(name); at >= 0) combo.DeleteItem(at);
        combo.InsertItem(0, name);
        if (combo.Count() > 10) combo.DeleteFrom(10);
    };
    for (int i = 0; i < 10; ++i) use(QString("host%1").arg(i));
    use("host7");  // third from the top
    EXPECT_EQ(combo.Count(), 10);
    EXPECT_EQ(combo.ItemText(0), "host7");
    EXPECT_EQ(combo.ItemText(1), "host9");
    EXPECT_EQ(combo.ItemText(2), "host8");
    use("host10");
    EXPECT_EQ(combo.Count(), 10);
    EXPECT_EQ(combo.ItemText(0), "host10");
    EXPECT_EQ(combo.IndexOf("host0"), -1);
}

TEST(HistoryComboTest, TypingIsNotCompletedOrAddedByItself) {
    HistoryCombo combo;
    combo.InsertItem(0, "192.168.0.10");
    combo.SetText("");
    QTest::keyClicks(&combo, "192.168.0.1");
    QTest::keyClick(&combo, Qt::Key_Return);
    EXPECT_EQ(combo.Text(), "192.168.0.1");
    EXPECT_EQ(combo.Count(), 1);
}

TEST(HistoryComboTest, CommitsOncePerEnterOrPick) {
    HistoryCombo combo;
    combo.InsertItem(0, "alpha");
    combo.InsertItem(1, "beta");
    QSignalSpy commits(&combo, &HistoryCombo::committed);

    struct Step {
        const char* what;
        std::function<void()> act;
        int commits;
    };
    const Step steps[] = {
        {"Enter on a new name",
         [&] {
             combo.SetText("gamma");
             QTest::keyClick(&combo, Qt::Key_Return);
         },
         1},
        {"Enter on a listed name",
         [&] {
             combo.SetText("beta");
             QTest::keyClick(&combo, Qt::Key_Return);
         },
         1},
        {"leaving with a listed name",
         [&] {
             combo.SetText("alpha");
             FocusOut(&combo);
         },
         0},
        {"picking by arrow key", [&] { QTest::keyClick(&combo, Qt::Key_Down); }, 1},
        {"programmatic text", [&] { combo.SetText("delta"); }, 0},
    };
    // The spy is cleared before each step, so each expected count belongs to that step alone.
    for (const Step& step : steps) {
        commits.clear();
        step.act();
        EXPECT_EQ(commits.count(), step.commits) << step.what;
    }
}

// ----- Password entry ---------------------------------------------------------------------------

TEST(PasswordEntryTest, MasksWithTheChosenCharacterAndLimitsTheLength) {
    // Twenty-six letters against a limit of 20 keep the first 20. The display shows one mask
    // character per kept letter, and a new mask character redraws the text already typed. Typing
    // commits nothing; only Enter does.
    PasswordEntry entry;
    entry.SetMaxLength(20);
    entry.SetMaskCharacter(QLatin1Char('*'));
    QSignalSpy commits(&entry, &PasswordEntry::committed);

    QTest::keyClicks(&entry, "abcdefghijklmnopqrstuvwxyz");
    EXPECT_EQ(entry.ClearText(), "abcdefghijklmnopqrst");
    EXPECT_EQ(entry.displayText(), QString(20, QLatin1Char('*')));
    entry.SetMaskCharacter(QLatin1Char('#'));
    EXPECT_EQ(entry.displayText(), QString(20, QLatin1Char('#')));
    EXPECT_EQ(commits.count(), 0);

    QTest::keyClick(&entry, Qt::Key_Return);
    EXPECT_EQ(commits.count(), 1);
    entry.Clear();
    EXPECT_EQ(entry.ClearText(), "");
}

// ----- Value holders
// ------------------------------------------------------------------------------

// One control behind a common face, so that one table of values runs against all three.
struct Holder {
    // Wraps one control so the same loop can set and read all three; `widget` is the control
    // itself.
    const char* name;
    QWidget* widget;
    std::function<void(Word)> set;
    std::function<Word()> get;
};

class ValueHolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        // `v` is both the index into the names and the item's value, so CONT..EXT4 hold 0..5 in
        // list order.
        for (int v = 0; v <= 5; ++v)
            ring.AddItem(QStringList{"CONT", "SELF", "EXT1", "EXT2", "EXT3", "EXT4"}[v], v);
        spin.SetOperatorRange(0, 250);
    }

    ValueRing ring;
    WordSpin spin;
    WordSlider slider;  // operator range 0..1000 by default
    std::vector<Holder> holders{
        {"ring", &ring, [this](Word v) { ring.SetValue(v); }, [this] { return ring.GetValue(); }},
        {"spin", &spin, [this](Word v) { spin.SetValue(v); }, [this] { return spin.GetValue(); }},
        {"slider", &slider, [this](Word v) { slider.SetValue(v); },
         [this] { return slider.GetValue(); }},
    };
};

// The values sit on and just past the spin's 250 and the slider's 1000, plus 65535. Every holder
// must return each value unchanged, and setting values from the program must never emit
// `committed`.
TEST_F(ValueHolderTest, ProgramValuesAreKeptExactlyAndNeverCommit) {
    QSignalSpy ringCommits(&ring, &ValueRing::committed);
    QSignalSpy spinCommits(&spin, &WordSpin::committed);
    QSignalSpy sliderCommits(&slider, &WordSlider::committed);
    for (const Holder& h : holders) {
        for (Word v : {Word{3}, Word{0}, Word{250}, Word{251}, Word{1000}, Word{1001}, Word{65535},
                       Word{2}}) {
            h.set(v);
            EXPECT_EQ(h.get(), v) << h.name << " " << v;
        }
    }
    EXPECT_EQ(ringCommits.count() + spinCommits.count() + sliderCommits.count(), 0);
}

// The spin raises its maximum to 300 to hold the value and drops back to 250 once a value in range
// is set. The slider keeps its handle range at 1000 and shows the value only in its number.
TEST_F(ValueHolderTest, ProgramValueOutsideTheRangeIsKeptWithoutOpeningTheRange) {
    spin.SetValue(300);
    slider.SetValue(1500);
    EXPECT_EQ(spin.GetValue(), 300);
    EXPECT_EQ(spin.maximum(), 300);  // the field holds it; typing beyond 250 stays refused
    EXPECT_EQ(slider.GetValue(), 1500);
    EXPECT_EQ(slider.slider()->maximum(), 1000);  // the handle cannot go beyond the operator range
    EXPECT_EQ(slider.number()->text(), "1500");
    spin.SetValue(20);
    slider.SetValue(20);
    EXPECT_EQ(spin.maximum(), 250);
    EXPECT_EQ(slider.GetValue(), 20);
    EXPECT_EQ(slider.number()->text(), "20");
}

// An unlisted value is shown as "? (value)" without adding an item, so Count stays 6. Key_Up moves
// to EXT4 (value 5), which counts as an operator choice and commits once.
TEST_F(ValueHolderTest, RingMarksAnUnlistedValueUntilAListedOneIsChosen) {
    ring.SetValue(7);
    EXPECT_EQ(ring.GetValue(), 7);
    EXPECT_EQ(ring.currentText(), "? (7)");
    EXPECT_EQ(ring.Count(), 6);
    EXPECT_TRUE(ring.HoldsUnlistedValue());

    QSignalSpy commits(&ring, &ValueRing::committed);
    QTest::keyClick(&ring, Qt::Key_Up);  // the operator chooses EXT4
    EXPECT_EQ(commits.count(), 1);
    EXPECT_EQ(ring.GetValue(), 5);
    EXPECT_FALSE(ring.HoldsUnlistedValue());
    EXPECT_EQ(ring.count(), 6);
}

// DeleteFrom(2) leaves CONT and SELF; the held 3 is kept and shown as unlisted. When EXT2 comes
// back with value 3, the ring shows it again. SetItemText changes only the text, not the value.
TEST_F(ValueHolderTest, RingKeepsItsValueWhenItsItemGoesAndFindsItWhenItReturns) {
    ring.SetValue(3);
    ring.DeleteFrom(2);  // external teach on: only CONT and SELF remain
    EXPECT_EQ(ring.Count(), 2);
    EXPECT_EQ(ring.GetValue(), 3);
    EXPECT_EQ(ring.currentText(), "? (3)");

    ring.InsertItem(2, "EXT1", 2);
    ring.InsertItem(3, "EXT2", 3);
    EXPECT_FALSE(ring.HoldsUnlistedValue());
    EXPECT_EQ(ring.currentText(), "EXT2");
    EXPECT_EQ(ring.Count(), 4);

    ring.SetValue(0);
    ring.DeleteFrom(2);
    EXPECT_EQ(ring.currentText(), "CONT");
    ring.SetItemText(1, "SELF TRIGGER");
    EXPECT_EQ(ring.ItemText(1), "SELF TRIGGER");
    EXPECT_EQ(ring.ItemValue(1), 1);
}

// The spin accepts no typed value above 250, so the typed "300" ends at 250 or below. Enter
// commits once. On the slider, Key_End moves the handle to the top of the operator range, commits
// once, and the number follows.
TEST_F(ValueHolderTest, OperatorStaysInsideTheOperatorRangeAndCommits) {
    QSignalSpy spinCommits(&spin, &WordSpin::committed);
    spin.selectAll();
    QTest::keyClicks(&spin, "300");
    QTest::keyClick(&spin, Qt::Key_Return);
    EXPECT_LE(spin.GetValue(), 250);
    EXPECT_EQ(spinCommits.count(), 1);

    QSignalSpy sliderCommits(&slider, &WordSlider::committed);
    QTest::keyClick(slider.slider(), Qt::Key_End);
    EXPECT_EQ(slider.GetValue(), 1000);
    EXPECT_EQ(sliderCommits.count(), 1);
    EXPECT_EQ(slider.number()->text(), "1000");
}

// The LED is built with its on colour and starts off, so before SetOn the colour it shows differs
// from that colour. Changing the on colour while on shows the new one at once.
TEST(LedTest, ShowsItsOnColourOnlyWhenOn) {
    Led led(nullptr, 0x00FF00);
    EXPECT_NE(led.ShownColour(), 0x00FF00);
    led.SetOn(true);
    EXPECT_EQ(led.ShownColour(), 0x00FF00);
    led.SetOnColour(0xFF0000);
    EXPECT_EQ(led.ShownColour(), 0xFF0000);
}

}  // namespace
}  // namespace varnek
