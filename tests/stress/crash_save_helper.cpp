// Saves one kind of file over and over with the program's own writers, for the crash-safety
// test, which kills the saving process at random moments:
//   crash_save_helper <kind> <path>
// For every line "<first>" on standard input this program forks a process that saves in a
// loop, writes that process's id and a line end to standard output, waits for it to die (the
// test kills it) and then writes "end", its wait status and a line end. Starting each saving process by fork
// keeps the 200 kills per kind quick: a new program with the sanitizers and Qt loaded takes
// about 80 ms to start, a fork about one.
// The saving process reports on descriptor 3, one byte '.' each time a save or an append has
// returned. <first> is the number of the first version to save (SaveContents.h), or of the
// first data line to append to the record file; the numbers then count up.
#include <sys/wait.h>
#include <unistd.h>

#include <QFile>
#include <QString>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "SaveContents.h"
#include "core/AccessPassword.h"
#include "core/RecordFile.h"
#include "core/TextFiles.h"

using namespace varnek;
using namespace varnek::stress;

namespace {

constexpr int kReports = 3;

void Report(char c) {
    if (::write(kReports, &c, 1) != 1) std::_Exit(3);
}

// A save that fails ends the process at once: the test, which expects to kill it, sees that.
[[noreturn]] void SaveForever(const KindInfo& info, const QString& path, const char* first) {
    RecordFileWriter writer;
    for (unsigned n = static_cast<unsigned>(std::strtoul(first, nullptr, 10));; ++n) {
        const bool saved = info.kind == Kind::Record ? writer.AppendDataLine(path, RecordLine(n))
                                                     : Save(info.kind, path, n);
        if (!saved) std::_Exit(1);
        Report('.');
    }
}

// One line of standard input, without its line end; false at the end of the input.
bool ReadLine(std::string& line) {
    line.clear();
    for (char c; ::read(STDIN_FILENO, &c, 1) == 1;) {
        if (c == '\n') return true;
        line += c;
    }
    return false;
}

void Say(const std::string& text) {
    const std::string line = text + "\n";
    if (::write(STDOUT_FILENO, line.data(), line.size()) != static_cast<ssize_t>(line.size()))
        std::_Exit(3);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: crash_save_helper <kind> <path>\n");
        return 2;
    }
    const KindInfo* info = nullptr;
    for (const KindInfo& k : kKinds)
        if (std::strcmp(k.name, argv[1]) == 0) info = &k;
    if (!info) return 2;
    const QString path = QString::fromLocal8Bit(argv[2]);
    // One save beside the file before the first fork: what Qt sets up on first use is then
    // inherited, and each saving process starts saving at once.
    const QString warmUp = path + QStringLiteral(".warm-up");
    if (info->kind != Kind::Record) Save(info->kind, warmUp, 0);
    QFile::remove(warmUp);
    for (std::string first; ReadLine(first);) {
        const pid_t pid = ::fork();
        if (pid < 0) return 1;
        if (pid == 0) SaveForever(*info, path, first.c_str());
        Say(std::to_string(pid));
        int status = 0;
        ::waitpid(pid, &status, 0);
        Say("end " + std::to_string(status));
    }
    return 0;
}
