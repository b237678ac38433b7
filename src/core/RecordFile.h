// The record file: a tab-separated text file with one optional title line and one line per
// recorded frame, CR LF line ends, plain decimal numbers. The file is opened only while one line
// is written (other programs can read it between lines), and each line goes out as one append:
// it is in the file whole or not at all. Part of the link core (no widgets): the recorder panel
// and varnek-cli write it with the same code.
#pragma once

#include <QByteArray>
#include <QString>
#include <array>
#include <ctime>
#include <string_view>

#include "core/ParameterImage.h"

namespace varnek {

// The title line, the same in every calculation mode; every title is followed by a tab, the
// last one too.
inline constexpr std::string_view kRecordTitleLine =
    "DATE\tTIME\tRED\tGREEN\tBLUE\tX s\tY i\tINT M\tCOLOR\tdelta C\tTEMP\t\r\n";

// Room for the longest data line (about 90 bytes).
inline constexpr int kRecordLineMax = 128;
using RecordLineBuffer = std::array<char, kRecordLineMax>;

// One data line: MM-DD-YYYY, HH:MM:SS of `local`, then Red, Green, Blue, X, Y, Int, ColorNo,
// DeltaC (signed) and Temp; tabs between the columns, CR LF after the last. Returns its length.
int FormatRecordLine(const LiveData& live, const std::tm& local, RecordLineBuffer& out);
// The same with the computer's local date and time now.
int FormatRecordLineNow(const LiveData& live, RecordLineBuffer& out);

// Appends whole lines to one file, opening and closing it for each line.
class RecordFileWriter {
public:
    // Appends `bytes` with one write, creating the file if needed. Nothing the file holds is
    // ever removed: when it does not end in a line break (a last line without one, part of a
    // line left by a program that was killed while writing it), the line break is completed
    // first, in the same write, so that the new line starts on a line of its own. When the
    // write cannot be completed (disk full, file size limit) the file is cut back to its
    // previous length. Returns false when nothing was added.
    bool Append(const QString& path, const char* bytes, int count);
    // The title line.
    bool AppendTitleLine(const QString& path);
    // One data line from `live`, with the computer's local date and time now.
    bool AppendDataLine(const QString& path, const LiveData& live);

private:
    QString path_;        // the path last used ...
    QByteArray encoded_;  // ... and its name in the file system's encoding
};

}  // namespace varnek
