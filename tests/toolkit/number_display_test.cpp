// A display set up for live numbers (kept frame picture, text laid out without shaping), and a
// live number that draws its numbers itself, look pixel for pixel as a plain line edit, whatever
// their size, state, palette, background and number.
#include <gtest/gtest.h>

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QTest>
#include <iterator>
#include <vector>

#include "toolkit/ElidedText.h"
#include "toolkit/NumberDisplay.h"

namespace varnek {
namespace {

struct FrameCase {
    const char* name;
    QSize size;
    bool focused;
    bool enabled;
    const char* base;        // the display's own base colour, or null for the palette's
    const char* sheet = "";  // the display's own style sheet
};

const FrameCase kFrameCases[] = {
    {"plain", {70, 22}, false, true, nullptr},
    {"focused", {70, 22}, true, true, nullptr},
    {"disabled", {70, 22}, false, false, nullptr},
    {"coloured base", {70, 22}, false, true, "#ffd0d0"},
    {"wide and tall", {131, 37}, false, true, nullptr},
    {"narrowest of the panels", {50, 22}, true, true, nullptr},
};

// A display beside a plain read-only line edit on a group box's panel, which is a shade darker
// than the window: a picture's rounded corners must blend with it as the style's own drawing
// does. A third line edit takes the focus away from both.
class NumberDisplayTest : public ::testing::Test {
protected:
    void SetUp() override {
        box = new QGroupBox(QStringLiteral("box"), &window);
        layout = new QHBoxLayout(box);
        plain = new QLineEdit(box);
        plain->setReadOnly(true);
        layout->addWidget(plain);
        elsewhere = new QLineEdit(box);
        layout->addWidget(elsewhere);
        box->resize(400, 80);
        window.resize(420, 100);
    }
    // Puts `display` beside the plain line edit and shows the window.
    void ShowBeside(QLineEdit* display) {
        layout->insertWidget(1, display);
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    }
    // Gives both displays the size, state, palette and style sheet of `c`.
    void Apply(const FrameCase& c, QLineEdit* display) {
        for (QLineEdit* d : {plain, display}) {
            d->setFixedSize(c.size);
            d->setEnabled(c.enabled);
            QPalette palette = box->palette();
            if (c.base != nullptr) palette.setColor(QPalette::Base, QColor(QString::fromLatin1(c.base)));
            d->setPalette(palette);
            d->setStyleSheet(QString::fromLatin1(c.sheet));
        }
    }
    // What the window shows of `d` with the panel around it, `d` focused or not.
    QImage Shown(QLineEdit* d, bool focused) {
        (focused ? static_cast<QWidget*>(d) : elsewhere)->setFocus();
        QCoreApplication::processEvents();
        EXPECT_EQ(d->hasFocus(), focused);
        return box->grab(d->geometry().adjusted(-2, -2, 2, 2)).toImage();
    }

    QWidget window;
    QGroupBox* box = nullptr;
    QHBoxLayout* layout = nullptr;
    QLineEdit* plain = nullptr;
    QLineEdit* elsewhere = nullptr;
};

TEST_F(NumberDisplayTest, LiveNumberLooksLikeAPlainLineEdit) {
    auto* kept = new QLineEdit(box);
    SetUpLiveNumber(kept);
    kept->setReadOnly(true);
    for (QLineEdit* d : {plain, kept}) d->setAlignment(Qt::AlignRight);
    ASSERT_NO_FATAL_FAILURE(ShowBeside(kept));

    // Each state twice: the second paint comes from the picture kept by the first.
    for (int pass = 0; pass < 2; ++pass) {
        for (const FrameCase& c : kFrameCases) {
            SCOPED_TRACE(c.name);
            Apply(c, kept);
            for (const char* number : {"0", "4095", "-1", "1234567890", "-32768", "65535"}) {
                SCOPED_TRACE(number);
                for (QLineEdit* d : {plain, kept}) d->setText(QString::fromLatin1(number));
                const QImage shown = Shown(plain, c.focused);
                EXPECT_EQ(Shown(kept, c.focused), shown);
            }
        }
    }
}

// A live number drawn with Draw() shows what a plain line edit shows with setText(), to the pixel,
// in every alignment, state and size the panels use; its text follows at Sync() and at any other
// event, and ShowNumber() after Draw() is never lost to the text it lagged.
TEST_F(NumberDisplayTest, DrawnLiveNumberLooksLikeAPlainLineEditAndItsTextFollows) {
    auto* live = new LiveNumber(box);
    ASSERT_NO_FATAL_FAILURE(ShowBeside(live));
    std::vector<FrameCase> cases(std::begin(kFrameCases), std::end(kFrameCases));
    // The colour indicators of the X and Y displays: a sheet with a background and a wide frame.
    cases.push_back({"colour indicator", {70, 22}, false, true, nullptr,
                     "QLineEdit { background: #ff8080; border: 3px solid #80ff80; }"});
    cases.push_back({"colour indicator, focused", {70, 27}, true, true, nullptr,
                     "QLineEdit { background: #8080ff; border: 3px solid #ffff00; }"});

    for (const Qt::Alignment align : {Qt::AlignRight, Qt::AlignLeft, Qt::AlignHCenter}) {
        for (const FrameCase& c : cases) {
            SCOPED_TRACE(c.name);
            SCOPED_TRACE(int(align));
            for (QLineEdit* d : {plain, static_cast<QLineEdit*>(live)}) d->setAlignment(align);
            Apply(c, live);
            elsewhere->setFocus();
            // 1234567890 is wider than the displays: after a number that fitted, a line edit
            // shows its end.
            for (const int number : {0, 7, 4095, -1, -32768, 65535, 1111, 1234567890}) {
                SCOPED_TRACE(number);
                plain->setText(QString::number(number));
                live->Draw(number);
                QCoreApplication::processEvents();
                // Drawn, not set (unless the number was the text already).
                EXPECT_EQ(live->Shown(), QString::number(number));
                EXPECT_EQ(ShownText(live), QString::number(number));
                EXPECT_EQ(live->Behind(), live->text() != QString::number(number));
                // The focus comes to the live number as an event, after it was drawn.
                const QImage shown = Shown(plain, c.focused);
                EXPECT_EQ(Shown(live, c.focused), shown);
                elsewhere->setFocus();
                live->Sync();
                EXPECT_EQ(live->text(), QString::number(number));
            }
        }
    }

    // The text follows at any other event: a click on the display.
    live->setAlignment(Qt::AlignRight);
    live->Draw(321);
    ASSERT_TRUE(live->Behind());
    QTest::mouseClick(live, Qt::LeftButton);
    EXPECT_EQ(live->text(), QStringLiteral("321"));
    EXPECT_FALSE(live->Behind());

    // Text "5", 7 drawn over it: ShowNumber(5) shows 5, and the text stays 5.
    ShowNumber(live, 5);
    live->Draw(7);
    ASSERT_EQ(live->text(), QStringLiteral("5"));
    ShowNumber(live, 5);
    EXPECT_EQ(live->Shown(), QStringLiteral("5"));
    EXPECT_EQ(live->text(), QStringLiteral("5"));
    plain->setAlignment(Qt::AlignRight);
    plain->setText(QStringLiteral("5"));
    const QImage five = Shown(plain, false);
    EXPECT_EQ(Shown(live, false), five);

    // Set by someone else while behind: that text is what it shows from then on.
    live->Draw(9);
    live->setText(QStringLiteral("12"));
    EXPECT_EQ(live->Shown(), QStringLiteral("12"));
    live->Sync();
    EXPECT_EQ(live->text(), QStringLiteral("12"));
}

}  // namespace
}  // namespace varnek
