// The branding block at the top of the main panel: title, company, telephone and web lines,
// a background decoration and the logo picture. Four brand layouts are kept as data; the
// program draws brand 1.
#pragma once

#include <QString>
#include <array>

namespace varnek {

class App;

struct BrandText {
    int left, top, pointSize;
};

struct BrandRecord {
    BrandText title;
    bool hasCompanyLines;
    BrandText company, telephone, web;
    int textColour;           // 0xRRGGBB
    bool whiteTextBackground; // text on white instead of a transparent background
    bool setsDecoration;      // the decoration colour is changed
    int decorationColour;
    bool showsLogo;
    int logoLeft, logoTop;
    const char* logoFile;     // picture file next to the program (or in its resources)
};

inline constexpr char kCompanyText[] = "VARNEK Sensorik GmbH";
inline constexpr char kTelephoneText[] = "Tel. +49 (0) 8000 123 456";
inline constexpr char kWebText[] = "www.varnek-sensorik.example";
inline constexpr int kBrandInUse = 1;

// The layout of brand 1, 2 or 3; any other number gives the fallback layout.
const BrandRecord& Brand(int brand);

void DrawBranding(App& app, int brand = kBrandInUse);

}  // namespace varnek
