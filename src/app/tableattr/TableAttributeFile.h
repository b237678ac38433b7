// Row indicator colours and row texts in their files: one chosen by the operator
// ("TableAttributes.cfg" by default) and "StartupFile.cfg" in ProjectDir, read at start-up.
// The byte format is TableAttributeFormat's. Files are written whole through a temporary file
// that is renamed into place, so a crash leaves the old file or the new one, never half.
// A load takes a file whole or not at all: a file that cannot be read, has fewer than 60 lines
// or holds a colour line that is not a number changes nothing (no colour, no text, no cell).
// A save or load the operator asked for that fails says so in a pop-up naming the file and the
// fault; a damaged start-up file is reported on the error output only (the program starts with
// the built-in colours).
#pragma once

#include <QString>
#include <optional>

#include "core/TableAttributeFormat.h"

namespace varnek {

class App;

// The attributes of a regular file; nothing when it is missing, unreadable or damaged, and
// then `why` says what is wrong, in words that follow "because".
std::optional<TableAttributes> ReadTableAttributes(const QString& path, QString* why = nullptr);
// Replaces `path` whole; false when it could not be written (the old file then stays).
bool WriteTableAttributes(const QString& path, const TableAttributes& a);

// The 45 colours and the 15 texts of the row-text table, as they stand.
TableAttributes PresentTableAttributes(App& app);

// File dialog; the colours and texts to the chosen file. Nothing chosen: nothing happens.
void SaveTableAttributes(App& app);
// File dialog; colours and texts from the chosen file, then the indicator cells of all three
// grids (and the tolerance figures shown) from RowIndicatorColours.
void LoadTableAttributes(App& app);
// The colours and texts to "StartupFile.cfg" (replacing it), then the message that says so.
void SaveStartupAttributes(App& app);
// Start-up: "StartupFile.cfg", when it exists, into RowIndicatorColours and the row-text
// table; then, in any case, the indicator cells from RowIndicatorColours.
void LoadStartupAttributes(App& app);

}  // namespace varnek
