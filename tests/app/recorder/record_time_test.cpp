// The recording time (interval times number of lines) in days, hours, minutes and seconds.
#include <gtest/gtest.h>

#include <cstdint>

#include "app/recorder/Recorder.h"

namespace varnek {
namespace {

TEST(RecordTime, DaysHoursMinutesSeconds) {
    struct Case {
        std::uint32_t total;
        RecordDuration expected;
    };
    const Case cases[] = {
        {86400u * 3, {3, 0, 0, 0}}, {3661, {0, 1, 1, 1}},
        {86399, {0, 23, 59, 59}},   {65535u * 65535u, {49708, 18, 3, 45}},
        {0, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) EXPECT_EQ(SplitRecordTime(c.total), c.expected) << c.total;
}

}  // namespace
}  // namespace varnek
