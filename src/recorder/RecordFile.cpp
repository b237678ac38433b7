#include "recorder/RecordFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <algorithm>
#include <cerrno>
#include <cstdio>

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

// The length of the file without a half line at its end. A process killed inside the one
// write() of a line can leave part of it (a write across a page boundary is done in steps).
// Only a tail shorter than a line can be such a part; anything longer is left as it is.
off_t WithoutHalfLine(const char* name, off_t size) {
    const int fd = ::open(name, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return size;
    char tail[kRecordLineMax];
    const off_t from = std::max<off_t>(0, size - kRecordLineMax);
    const ssize_t n = ::pread(fd, tail, static_cast<size_t>(size - from), from);
    ::close(fd);
    if (n <= 0 || n != size - from || tail[n - 1] == '\n') return size;
    for (ssize_t i = n - 1; i >= 0; --i)
        if (tail[i] == '\n') return from + i + 1;
    return from == 0 ? 0 : size;
}

}  // namespace

bool RecordFileWriter::Append(const QString& path, const char* bytes, int count) {
    if (path != path_) {  // a new file chosen: encode its name once, not per line
        path_ = path;
        encoded_ = QFile::encodeName(path);
        checkTail_ = true;
    }
    if (encoded_.isEmpty() || count <= 0) return false;
    const int fd = ::open(encoded_.constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) return false;
    struct stat before {};
    const bool sized = ::fstat(fd, &before) == 0;
    if (checkTail_ && sized && S_ISREG(before.st_mode)) {
        checkTail_ = false;
        const off_t whole = before.st_size > 0 ? WithoutHalfLine(encoded_.constData(), before.st_size) : 0;
        if (whole < before.st_size && ::ftruncate(fd, whole) == 0) before.st_size = whole;
    }
    ssize_t written = -1;
    do {
        written = ::write(fd, bytes, static_cast<size_t>(count));
    } while (written < 0 && errno == EINTR);
    // A line written in part would join the next one: take the part back out.
    if (written > 0 && written < count && sized && S_ISREG(before.st_mode))
        (void)!::ftruncate(fd, before.st_size);
    ::close(fd);
    return written == count;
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
