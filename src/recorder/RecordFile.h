// The record file: a tab-separated text file with one optional title line and one line per
// recorded frame, CR LF line ends, plain decimal numbers. The file is opened only while one line
// is written (other programs can read it between lines), and each line goes out as one append:
// it is in the file whole or not at all.
#pragma once

#include <QByteArray>
#include <QString>
#include <array>
#include <ctime>
#include <string_view>

#include "link/ParameterImage.h"

namespace varnek {

class App;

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

// Appends whole lines to one file, opening and closing it for each line.
class RecordFileWriter {
public:
    // Appends `bytes` with one write, creating the file if needed. When the write cannot be
    // completed (disk full, file size limit) the file is cut back to its previous length.
    // Returns false when nothing was added.
    bool Append(const QString& path, const char* bytes, int count);

private:
    QString path_;        // the path last used ...
    QByteArray encoded_;  // ... and its name in the file system's encoding
};

// Appends the title line to the file named by RecordFilePath.
void WriteRecordHeader(App& app);
// Appends one data line from LiveData, with the computer's local date and time now. A file that
// cannot be opened or written gets no line; the caller goes on with the next one.
void AppendRecordLine(App& app);

}  // namespace varnek
