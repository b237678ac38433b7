#include "app/Branding.h"

#include <QDir>
#include <QFile>
#include <QFrame>
#include <QImageReader>
#include <QLabel>
#include <QPixmap>

#include "app/App.h"
#include "app/MainPanel.h"
#include "toolkit/Colours.h"

namespace varnek {
namespace {

constexpr BrandRecord kBrands[] = {
    // Brand 1: white text on a blue band, logo beside the title.
    {{323, 29, 19}, true, {15, 6, 11}, {15, 22, 11}, {15, 36, 11}, 0xFFFFFF, false, true, 0x0080FF,
     true, 325, 6, "logo1.png"},
    // Brand 2
    {{15, 18, 20}, true, {585, 6, 11}, {550, 23, 11}, {622, 38, 11}, 0x000000, false, true, 0xFFFFFF,
     true, 705, 5, "logo2.png"},
    // Brand 3
    {{285, 18, 22}, true, {15, 6, 11}, {15, 23, 11}, {15, 38, 11}, 0x000000, false, true, 0xFFFFFF,
     true, 710, 5, "logo3.png"},
    // Any other brand: the title only, black on white, no logo.
    {{286, 20, 22}, false, {}, {}, {}, 0x000000, true, false, 0, false, 0, 0, nullptr},
};

QLabel* NewText(QWidget* parent, const QString& text, const BrandText& at, const BrandRecord& b) {
    auto* label = new QLabel(text, parent);
    QFont f = label->font();
    f.setPointSize(at.pointSize);
    label->setFont(f);
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, ToQColor(b.textColour));
    label->setPalette(p);
    if (b.whiteTextBackground) {
        label->setAutoFillBackground(true);
        p.setColor(QPalette::Window, Qt::white);
        label->setPalette(p);
    }
    label->adjustSize();
    label->move(at.left, at.top);
    label->show();
    return label;
}

// The program's own copy of a logo, a PNG: read as one, without Qt first loading every
// image-format plugin (and the libraries they need) to ask whether it can read the picture.
QPixmap BuiltInLogo(const QString& name) {
    const QString path = QStringLiteral(":/branding/") + name;
    if (!QFile::exists(path)) return {};  // the program carries the first brand's only
    QImageReader reader(path, "png");
    reader.setAutoDetectImageFormat(false);
    return QPixmap::fromImage(reader.read());
}

}  // namespace

const BrandRecord& Brand(int brand) {
    if (brand >= 1 && brand <= 3) return kBrands[brand - 1];
    return kBrands[3];
}

void DrawBranding(App& app, int brand) {
    const BrandRecord& b = Brand(brand);
    MainPanel& m = *app.MAINP;
    if (b.setsDecoration) {
        QPalette p = m.decoration->palette();
        p.setColor(QPalette::Window, ToQColor(b.decorationColour));
        m.decoration->setPalette(p);
    }
    m.brandTexts.append(NewText(&m, QStringLiteral("VARNEK-Zodaz V6.4"), b.title, b));
    if (b.hasCompanyLines) {
        m.brandTexts.append(NewText(&m, QString::fromLatin1(kCompanyText), b.company, b));
        m.brandTexts.append(NewText(&m, QString::fromLatin1(kTelephoneText), b.telephone, b));
        m.brandTexts.append(NewText(&m, QString::fromLatin1(kWebText), b.web, b));
    }
    if (b.showsLogo && b.logoFile != nullptr) {
        // A missing picture file leaves the picture control empty.
        QPixmap picture(QDir(app.paths.ProjectDir).filePath(QString::fromLatin1(b.logoFile)));
        if (picture.isNull()) picture = BuiltInLogo(QString::fromLatin1(b.logoFile));
        m.logo->setPixmap(picture);
        m.logo->adjustSize();
        m.logo->move(b.logoLeft, b.logoTop);
        m.logo->setVisible(true);
    }
}

}  // namespace varnek
