// The table-attribute file ("TableAttributes.cfg" or any file the operator chooses): see
// TableAttributeChecks.h for the properties.
#include <cstdint>

#include "TableAttributeChecks.h"

using namespace varnek;

namespace {
constexpr qint64 kAccepted = 1024 * 1024;  // the file reader takes no more
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    if (fuzz::WantScalingCheck()) {
        TableAttributes a;
        a.colours = DefaultRowIndicatorColours();
        fuzz::CheckLinearTime("ParseTableAttributes", kAccepted,
                              fuzz::CommonPatterns(FormatTableAttributes(a)),
                              [](const QByteArray& in) { (void)ParseTableAttributes(in); });
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray content(reinterpret_cast<const char*>(data),
                             static_cast<qsizetype>(std::min<std::size_t>(size, kAccepted)));
    fuzz::CheckTableAttributes(content, ParseTableAttributes(content));
    return 0;
}
