// Loading a parameter file with F10 and FILE selected, as the operator does: a file saved by
// an editor (byte-order mark, a "+", more digits than the field) loads; a file that cannot be
// loaded says which line holds what is wrong.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include "AppHarness.h"
#include "app/MainPanel.h"
#include "app/transfer/Transfer.h"

namespace varnek::apptest {
namespace {

class ParameterFileMessagesTest : public ::testing::Test {
protected:
    void SetUp() override {
        h.StartOffline();
        QWidget* main = h.app->MAINP.get();
        main->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(main));
        h.app->MAINP->selectFile->click();
        ASSERT_EQ(h.app->transfer.TransferTarget, TargetFile);
    }
    // F10 with `content` as the file chosen in the dialog.
    void LoadWithF10(const QByteArray& content) {
        h.writeFile("Parameter.ini", content);
        h.popups.shown.clear();
        h.popups.fileAnswers.append({1, h.path("Parameter.ini")});
        QSignalSpy clicked(h.app->MAINP->buttonGet, &QPushButton::clicked);
        QWidget* focus = QApplication::focusWidget();
        QTest::keyClick(focus != nullptr ? focus : h.app->MAINP.get(), Qt::Key_F10);
        ASSERT_TRUE(clicked.count() > 0 || clicked.wait(2000));
    }
    // The file as the program writes it for DistinctParameters(), line `number` replaced.
    static QByteArray WithLine(int number, const QByteArray& text) {
        QList<QByteArray> lines = ParameterFileBytes(DistinctParameters()).split('\n');
        lines[number - 1] = text + '\r';
        return lines.join('\n');
    }

    AppHarness h;
};

TEST_F(ParameterFileMessagesTest, FileFromAnEditorLoads) {
    // Line 7 (MAXCOL-No. 6) as an editor may leave it, after a UTF-8 byte-order mark.
    LoadWithF10("\xEF\xBB\xBF" + WithLine(7, "+0000000006"));
    EXPECT_TRUE(h.popups.messages().isEmpty());
    ReadSettingsFromPanel(*h.app);
    EXPECT_EQ(h.app->link.settings.words, SettingsOf(DistinctParameters()).words);
}

TEST_F(ParameterFileMessagesTest, RefusalNamesTheLineAndWhatIsWrongThere) {
    const std::pair<QByteArray, const char*> cases[] = {
        {WithLine(12, "     70000"), "line 12 holds 70000, which is above 65535"},
        {WithLine(7, "       abc"), "line 7 holds 'abc', which is not a number"},
        {ParameterFileBytes(DistinctParameters()).left(80 * 12), "the file holds only 80 numbers, 106 are needed"},
    };
    for (const auto& [content, why] : cases) {
        LoadWithF10(content);
        ASSERT_EQ(h.popups.messages().size(), 1) << why;
        EXPECT_EQ(h.popups.messages()[0].title, QStringLiteral("ATTENTION!"));
        EXPECT_EQ(h.popups.messages()[0].text.toStdString(),
                  QStringLiteral("The parameter file was not loaded because %1: \n%2 \n\nNo parameter was changed.")
                      .arg(QString::fromLatin1(why), QDir::toNativeSeparators(h.path("Parameter.ini")))
                      .toStdString());
    }
}

}  // namespace
}  // namespace varnek::apptest
