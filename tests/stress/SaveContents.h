// The files the crash-safety test has saved over and over: for every kind of file the program
// writes whole, two contents A and B that differ in every part and in length, so that a mix of
// the two or a cut file cannot pass for either; the record file's numbered lines. Shared by the
// saving helper and the test that kills it.
#pragma once

#include <QString>
#include <QStringList>
#include <array>
#include <ostream>
#include <string_view>

#include "link/ConfigFiles.h"
#include "link/ParameterImage.h"
#include "tableattr/TableAttributeFormat.h"

namespace varnek::stress {

enum class Kind {
    ComSettings,
    ServerHistory,
    Parameter,
    TableAttributes,
    StartupFile,
    AccessPassword,
    Record
};

struct KindInfo {
    Kind kind;
    const char* name;      // on the helper's command line
    const char* fileName;  // as the program names it
};
inline constexpr KindInfo kKinds[] = {
    {Kind::ComSettings, "ComSettings", "ComSettings.cfg"},
    {Kind::ServerHistory, "IPComboBox", "IPComboBox.cfg"},
    {Kind::Parameter, "Parameter", "Parameter.ini"},
    {Kind::TableAttributes, "TableAttributes", "TableAttributes.cfg"},
    {Kind::StartupFile, "StartupFile", "StartupFile.cfg"},
    {Kind::AccessPassword, "AccessPassword", "AccessPassword.cfg"},
    {Kind::Record, "Record", "RecordFile.dat"},
};

// How test names and messages show a kind.
inline void PrintTo(const KindInfo& kind, std::ostream* out) { *out << kind.fileName; }

// The passwords of contents A and B, stored with the fewest iterations a file may name.
inline QString Password(bool b) {
    return b ? QStringLiteral("beta-password") : QStringLiteral("alpha");
}

inline ComSettingsValues ComSettingsContent(bool b) {
    if (!b) return {0, 1, 1, QString(), QString()};
    return {1, 205, 4, QStringLiteral("sensor-line-7.production.example.com"),
            QStringLiteral("10001")};
}

inline QStringList ServerHistoryContent(bool b) {
    QStringList names;
    for (int i = 0; i < (b ? 10 : 3); ++i)
        names << (b ? QStringLiteral("server-%1.example.com").arg(i)
                    : QStringLiteral("10.0.0.%1").arg(i));
    return names;
}

inline ParameterImage ParameterContent(bool b) {
    ParameterImage image{};
    for (int k = 0; k < kParamWords; ++k)
        image[static_cast<std::size_t>(k)] = static_cast<Word>(b ? 65535 - 7 * k : 3 * k);
    return image;
}

inline TableAttributes TableAttributesContent(bool b) {
    TableAttributes a;
    a.colours = DefaultRowIndicatorColours();
    if (b) {
        for (int i = 0; i < kAttributeColours; ++i)
            a.colours[static_cast<std::size_t>(i)] = 0x010203 * (i + 1);
        for (int r = 0; r < kAttributeRows; ++r)
            a.texts[static_cast<std::size_t>(r)] =
                QStringLiteral("Product colour %1, second batch").arg(r);
    }
    return a;
}

// Record lines carry their number n in Red (low 16 bits) and Green (high 16 bits).
inline LiveData RecordLine(unsigned n) {
    LiveData d;
    d.Red = static_cast<Word>(n & 0xFFFF);
    d.Green = static_cast<Word>(n >> 16);
    d.Blue = 4095;
    d.X = 3120;
    d.Y = 2890;
    d.Int = 1534;
    d.ColorNo = 255;
    d.DeltaC = -12;
    d.Temp = 35;
    return d;
}

}  // namespace varnek::stress
