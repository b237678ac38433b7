// The table-attribute file: exactly 60 lines, each ending with CR LF (a reader also accepts
// LF alone).
//   lines 1-45   the 45 row indicator colours, one decimal number each, right-aligned in a
//                field of 10 characters (a number that needs more is written whole); blanks
//                around the number are ignored on reading
//   lines 46-60  the texts of rows 0-14 exactly as typed, possibly empty; at most 99
//                characters of a line are taken, a CR inside a text is read as a blank (the
//                writer writes one there)
// Texts are written as UTF-8. A reader decodes a file with a byte-order mark by that mark,
// otherwise as UTF-8 when it is valid UTF-8 and as Latin-1 when it is not (files written by
// Windows programs).
//
// A file is taken whole or not at all: fewer than 60 lines, or a colour line that is not a
// whole number in the signed 32-bit range, make the file damaged, and a damaged file changes
// nothing. Lines after the 60th are ignored.
#pragma once

#include <QByteArray>
#include <QString>
#include <array>
#include <optional>

namespace varnek {

inline constexpr int kAttributeColours = 45;
inline constexpr int kAttributeRows = 15;
inline constexpr int kAttributeLines = kAttributeColours + kAttributeRows;
inline constexpr int kRowTextMax = 99;
inline constexpr int kColourFieldWidth = 10;

// The colours rows 0-14 start with, three times over.
std::array<int, kAttributeColours> DefaultRowIndicatorColours();

struct TableAttributes {
    std::array<int, kAttributeColours> colours{};
    std::array<QString, kAttributeRows> texts;
};

// The file's bytes for `a`. Texts longer than 99 characters are cut; a line break inside a
// text becomes a blank, so that every text stays on its own line.
QByteArray FormatTableAttributes(const TableAttributes& a);

// The attributes a file's bytes hold; nothing when the content is damaged (see above), and
// then `why` says what is wrong, in words that follow "because" ("line 21 holds 'red', which
// is not a colour number").
std::optional<TableAttributes> ParseTableAttributes(const QByteArray& content, QString* why = nullptr);

// At most `maxChars` characters of `text`, never ending in the first half of a surrogate pair.
QString LeftCharacters(QStringView text, int maxChars);

}  // namespace varnek
