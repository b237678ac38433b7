#include "recorder/RecordFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <algorithm>
#include <cerrno>
#include <cstdio>

#include "recorder/RecorderPanel.h"
#include "shell/App.h"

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

bool RecordFileWriter::Append(const QString& path, const char* bytes, int count) {
    if (path != path_) {  // a new file chosen: encode its name once, not per line
        path_ = path;
        encoded_ = QFile::encodeName(path);
    }
    if (encoded_.isEmpty() || count <= 0) return false;
    const int fd = ::open(encoded_.constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) return false;
    struct stat before {};
    const bool sized = ::fstat(fd, &before) == 0;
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

void WriteRecordHeader(App& app) {
    app.RECP->state.file.Append(app.RecordFilePath, kRecordTitleLine.data(),
                                static_cast<int>(kRecordTitleLine.size()));
}

void AppendRecordLine(App& app) {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    RecordLineBuffer line;
    const int n = FormatRecordLine(app.link.live, local, line);
    app.RECP->state.file.Append(app.RecordFilePath, line.data(), n);
}

}  // namespace varnek
