// A display set up for live numbers (kept frame picture, text laid out without shaping) looks,
// pixel for pixel, as a plain line edit, whatever its size, state, palette, background and
// number.
#include <gtest/gtest.h>

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QTest>

#include "toolkit/NumberDisplay.h"

namespace varnek {
namespace {

struct FrameCase {
    const char* name;
    QSize size;
    bool focused;
    bool enabled;
    const char* base;  // the display's own base colour, or null for the palette's
};

TEST(NumberDisplayTest, LiveNumberLooksLikeAPlainLineEdit) {
    const FrameCase cases[] = {
        {"plain", {70, 22}, false, true, nullptr},
        {"focused", {70, 22}, true, true, nullptr},
        {"disabled", {70, 22}, false, false, nullptr},
        {"coloured base", {70, 22}, false, true, "#ffd0d0"},
        {"wide and tall", {131, 37}, false, true, nullptr},
        {"narrowest of the panels", {50, 22}, true, true, nullptr},
    };
    // A group box's panel is a shade darker than the window: the picture's rounded corners
    // must blend with it as the style's own drawing does.
    QWidget window;
    auto* box = new QGroupBox(QStringLiteral("box"), &window);
    auto* layout = new QHBoxLayout(box);
    auto* plain = new QLineEdit(box);
    auto* kept = new QLineEdit(box);
    SetUpLiveNumber(kept);
    for (QLineEdit* d : {plain, kept}) {
        d->setReadOnly(true);
        d->setAlignment(Qt::AlignRight);
        layout->addWidget(d);
    }
    auto* elsewhere = new QLineEdit(box);  // takes the focus away from both
    layout->addWidget(elsewhere);
    box->resize(400, 80);
    window.resize(420, 100);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

    // Each state twice: the second paint comes from the picture kept by the first.
    for (int pass = 0; pass < 2; ++pass) {
        for (const FrameCase& c : cases) {
            SCOPED_TRACE(c.name);
            for (QLineEdit* d : {plain, kept}) {
                d->setFixedSize(c.size);
                d->setEnabled(c.enabled);
                QPalette palette = box->palette();
                if (c.base != nullptr) palette.setColor(QPalette::Base, QColor(QString::fromLatin1(c.base)));
                d->setPalette(palette);
            }
            for (const char* number : {"0", "4095", "-1", "1234567890", "-32768", "65535"}) {
                SCOPED_TRACE(number);
                QImage shown[2];
                int i = 0;
                for (QLineEdit* d : {plain, kept}) {
                    d->setText(QString::fromLatin1(number));
                    if (c.focused) d->setFocus();
                    else elsewhere->setFocus();
                    QCoreApplication::processEvents();
                    ASSERT_EQ(d->hasFocus(), c.focused);
                    // The display together with the panel around it: what the window shows.
                    const QRect around = d->geometry().adjusted(-2, -2, 2, 2);
                    shown[i++] = box->grab(around).toImage();
                }
                EXPECT_EQ(shown[1], shown[0]);
            }
        }
    }
}

}  // namespace
}  // namespace varnek
