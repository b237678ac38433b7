// The byte formats of the link's configuration files and of the parameter file.
//
// "ComSettings.cfg": five lines, CR LF: InterfaceType, ComPort, BaudIndex (decimal), the
//   server name and the port text as entered.
// "IPComboBox.cfg": the server-name history, most recent first, at most 10 records; each is
//   the name padded with zero bytes to 100 bytes, then CR LF.
// "Parameter.ini": 106 lines, CR LF, one unsigned number per line right-aligned in a field of
//   10 characters; line k + 1 holds ParameterImage word k.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <array>
#include <optional>

#include "core/ParameterImage.h"

namespace varnek {

// The five values as the file holds them; the port number is kept as text.
struct ComSettingsValues {
    Word InterfaceType = 0;
    Word ComPort = 1;
    Word BaudIndex = 1;
    QString ServerName;
    QString PortText;
};

// Reads "ComSettings.cfg" (a UTF-8 byte-order mark at its start is skipped). Lines 1-3 are
// taken with at most 100 characters by the leading-integer rule, line 4 with at most 255 and
// line 5 with at most 31 characters. A missing line keeps the value `defaults` holds. Returns
// nothing when the file is missing or unreadable.
std::optional<ComSettingsValues> ReadComSettings(const QString& path, const ComSettingsValues& defaults);
QByteArray FormatComSettings(const ComSettingsValues& v);
bool WriteComSettings(const QString& path, const ComSettingsValues& v);

inline constexpr int kServerHistoryMax = 10;
inline constexpr int kServerRecordBytes = 100;

// Reads "IPComboBox.cfg": file size / 101 entries, each line taken with at most 100
// characters and cut at its first zero byte, names at most 99 characters (as written); empty
// lines add nothing.
QStringList ReadServerHistory(const QString& path);
QByteArray FormatServerHistory(const QStringList& names);
bool WriteServerHistory(const QString& path, const QStringList& names);

// Parameter block <-> "Parameter.ini".
QByteArray FormatParameterFile(const ParameterImage& image);
bool WriteParameterFile(const QString& path, const ParameterImage& image);

struct ParameterFileResult {
    bool ok = false;
    QString error;  // why the file was refused
    std::array<Word, kParamWords> words{};
};
// Takes the first 106 whitespace-separated numbers of the file; what follows them is not
// read. A byte-order mark at the start, a leading "+", leading zeros and any blanks around a
// number are accepted. A file with fewer numbers, or with a value before the 106th that is
// not a number from 0 to 65535, is refused as a whole; `error` then says why, naming the line
// ("line 12 holds 70000, which is above 65535"), in words that follow "because".
ParameterFileResult ReadParameterFile(const QString& path);
ParameterFileResult ParseParameterFile(const QByteArray& content);

}  // namespace varnek
