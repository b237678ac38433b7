// "StartupFile.cfg", read at start-up from ProjectDir: the file is read as the start-up reads it
// (a regular file, at most 1 MiB of it, the table-attribute format) and checked as in
// TableAttributeChecks.h. What was read is saved as the program saves it (replacing the file
// through a temporary one) and read again.
#include <QFileInfo>
#include <cstdint>

#include "TableAttributeChecks.h"
#include "core/ConfigLocation.h"
#include "core/FileNames.h"

using namespace varnek;

namespace {

constexpr qint64 kAccepted = 1024 * 1024;  // the start-up reads no more of the file

std::optional<TableAttributes> ReadStartupFile(const QString& path) {
    if (!QFileInfo(path).isFile()) return std::nullopt;
    bool ok = false;
    const QByteArray content = ReadFileLimited(path, kAccepted, &ok);
    if (!ok) return std::nullopt;
    return ParseTableAttributes(content);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    if (fuzz::WantScalingCheck()) {
        const QString path = fuzz::ScratchFile("scaling.cfg");
        TableAttributes a;
        a.colours = DefaultRowIndicatorColours();
        fuzz::CheckLinearTime(
            "StartupFile.cfg", kAccepted, fuzz::CommonPatterns(FormatTableAttributes(a)),
            [&](const QByteArray& in) { fuzz::WriteBytes(path, in); },
            [&](const QByteArray&) { (void)ReadStartupFile(path); });
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const QString path =
        ConfigLocation::InOneDirectory(fuzz::ScratchDir()).UserFile(files::kStartupFile);
    fuzz::WriteBytes(path, reinterpret_cast<const char*>(data), size);

    const std::optional<TableAttributes> a = ReadStartupFile(path);
    const QByteArray content(reinterpret_cast<const char*>(data),
                             static_cast<qsizetype>(std::min<std::size_t>(size, kAccepted)));
    fuzz::CheckTableAttributes(content, a);
    if (!a) return 0;

    // Saved as the start-up file and read again.
    FUZZ_CHECK(WriteFileAtomically(path, FormatTableAttributes(*a)), "cannot save");
    const std::optional<TableAttributes> back = ReadStartupFile(path);
    FUZZ_CHECK(back && fuzz::SameAttributes(*a, *back), "the start-up file changed on saving");
    return 0;
}
