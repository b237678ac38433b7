// The files the crash-safety test has saved over and over: for every kind of file the program
// writes whole, numbered versions of two contents A and B that differ in every part and in
// length, so that a mix of two versions or a cut file cannot pass for either; the record
// file's numbered lines. Shared by the saving helper and the test that kills it.
#pragma once

#include <QString>
#include <QStringList>
#include <array>
#include <ostream>
#include <string_view>

#include "core/AccessPassword.h"
#include "core/ConfigFiles.h"
#include "core/ParameterImage.h"
#include "core/TableAttributeFormat.h"
#include "core/TextFiles.h"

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

// Version n of each file, saved n-th: the even versions are content A, the odd ones content B,
// each carrying its number, so that the file tells which save put it there.
inline bool IsB(unsigned n) { return n % 2 == 1; }

// The passwords, stored with the fewest iterations a file may name.
inline QString Password(unsigned n) {
    return (IsB(n) ? QStringLiteral("beta-password-%1") : QStringLiteral("alpha%1")).arg(n);
}

inline ComSettingsValues ComSettingsContent(unsigned n) {
    const Word port = static_cast<Word>(n % 65535 + 1);
    if (!IsB(n)) return {0, port, 1, QString(), QString()};
    return {1, port, 4, QStringLiteral("sensor-line-7.production.example.com"),
            QStringLiteral("10001")};
}

inline QStringList ServerHistoryContent(unsigned n) {
    QStringList names;
    for (int i = 0; i < (IsB(n) ? 10 : 3); ++i)
        names << (IsB(n) ? QStringLiteral("server-%1-%2.example.com").arg(i).arg(n)
                         : QStringLiteral("10.%1.0.%2").arg(n).arg(i));
    return names;
}

inline ParameterImage ParameterContent(unsigned n) {
    ParameterImage image{};
    for (int k = 0; k < kParamWords; ++k)
        image[static_cast<std::size_t>(k)] = static_cast<Word>(IsB(n) ? 65535 - 7 * k : 3 * k);
    image[0] = static_cast<Word>(n);
    return image;
}

inline TableAttributes TableAttributesContent(unsigned n) {
    TableAttributes a;
    a.colours = DefaultRowIndicatorColours();
    if (IsB(n)) {
        for (int i = 0; i < kAttributeColours; ++i)
            a.colours[static_cast<std::size_t>(i)] = 0x010203 * (i + 1);
        for (int r = 0; r < kAttributeRows; ++r)
            a.texts[static_cast<std::size_t>(r)] =
                QStringLiteral("Product colour %1, second batch").arg(r);
    }
    a.colours[kAttributeColours - 1] = static_cast<int>(n % 0x1000000);
    return a;
}

// Saves version n of a whole file with the program's own writer.
inline bool Save(Kind kind, const QString& path, unsigned n) {
    switch (kind) {
        case Kind::ComSettings:
            return WriteComSettings(path, ComSettingsContent(n));
        case Kind::ServerHistory:
            return WriteServerHistory(path, ServerHistoryContent(n));
        case Kind::Parameter:
            return WriteParameterFile(path, ParameterContent(n));
        // What WriteTableAttributes (tableattr/TableAttributeFile) does for both files; that
        // unit lives with the panels, which the saving helper does not load.
        case Kind::TableAttributes:
        case Kind::StartupFile:
            return WriteFileAtomically(path, FormatTableAttributes(TableAttributesContent(n)));
        case Kind::AccessPassword: {
            AccessPassword password;
            return password.Store(path, Password(n), AccessPassword::kMinIterations);
        }
        case Kind::Record:
            break;
    }
    return false;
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
