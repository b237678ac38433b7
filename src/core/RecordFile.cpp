#include "core/RecordFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <QFile>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <string_view>

namespace varnek {

int FormatRecordLine(const LiveData& l, const std::tm& t, RecordLineBuffer& out) {
    const int n = std::snprintf(
        out.data(), out.size(),
        "%02d-%02d-%04d\t%02d:%02d:%02d\t%u\t%u\t%u\t%u\t%u\t%u\t%u\t%d\t%u\r\n", t.tm_mon + 1,
        t.tm_mday, t.tm_year + 1900, t.tm_hour, t.tm_min, t.tm_sec, unsigned{l.Red},
        unsigned{l.Green}, unsigned{l.Blue}, unsigned{l.X}, unsigned{l.Y}, unsigned{l.Int},
        unsigned{l.ColorNo}, int{l.DeltaC}, unsigned{l.Temp});
    return n < 0 ? 0 : std::min(n, kRecordLineMax - 1);
}

namespace {

// What must come before the next line so that it starts on a line of its own: nothing when
// the file is empty or ends in LF, LF when it ends in CR (a CR LF that was cut in two, or CR
// line ends), CR LF otherwise (a last line without line end, or part of a line that a killed
// program left). Nothing is ever taken out of the file.
std::string_view LineBreakBefore(const char* name, off_t size) {
    if (size <= 0) return {};
    const int fd = ::open(name, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return {};
    char last = '\n';
    const ssize_t n = ::pread(fd, &last, 1, size - 1);
    ::close(fd);
    if (n != 1 || last == '\n') return {};
    return last == '\r' ? std::string_view("\n") : std::string_view("\r\n");
}

}  // namespace

bool RecordFileWriter::Append(const QString& path, const char* bytes, int count) {
    if (path != path_) {  // a new file chosen: encode its name once, not per line
        path_ = path;
        encoded_ = QFile::encodeName(path);
    }
    if (encoded_.isEmpty() || count <= 0) return false;
    const int fd = ::open(encoded_.constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) return false;
    struct stat before {};
    const bool regular = ::fstat(fd, &before) == 0 && S_ISREG(before.st_mode);
    // The line break the file may need and the line go out in one write.
    const std::string_view lineBreak =
        regular ? LineBreakBefore(encoded_.constData(), before.st_size) : std::string_view();
    const iovec pieces[2] = {{const_cast<char*>(lineBreak.data()), lineBreak.size()},
                             {const_cast<char*>(bytes), static_cast<size_t>(count)}};
    const auto total = static_cast<ssize_t>(lineBreak.size()) + count;
    ssize_t written = -1;
    do {
        written = ::writev(fd, pieces, 2);
    } while (written < 0 && errno == EINTR);
    // A line written in part would join the next one: take back out what this write added.
    if (written > 0 && written < total && regular) (void)!::ftruncate(fd, before.st_size);
    ::close(fd);
    return written == total;
}

int FormatRecordLineNow(const LiveData& live, RecordLineBuffer& out) {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return FormatRecordLine(live, local, out);
}

bool RecordFileWriter::AppendTitleLine(const QString& path) {
    return Append(path, kRecordTitleLine.data(), static_cast<int>(kRecordTitleLine.size()));
}

bool RecordFileWriter::AppendDataLine(const QString& path, const LiveData& live) {
    RecordLineBuffer line;
    const int n = FormatRecordLineNow(live, line);
    return Append(path, line.data(), n);
}

}  // namespace varnek
