// The sensor's answers, decoded: any 0 to 1024 bytes in the receive buffer, decoded as an answer
// (DecodeAnswer, StoreAnswer) and as a data frame (DecodeLiveFrame, CopyLiveData), change exactly
// the words and records the answer names: image words 0-17 or 204-221 are the first 36 bytes
// high byte first, a header answer sets all 16 settings (MaxcolNo at most 15), a row answer one
// row below 15, anything else no setting; delta C is the signed reading of its word; nothing
// else of the image changes.
#include <algorithm>
#include <cstdint>

#include "AnswerChecks.h"

using namespace varnek;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > kFrameBufferBytes) return 0;
    const QByteArray answer(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));

    LinkRecords before;
    fuzz::FillRecords(before);
    // The receive buffer holds the answer; bytes after it are left from an earlier frame.
    before.RxFrame.fill(0);
    std::copy(data, data + size, before.RxFrame.begin());
    const QByteArray seen = answer.size() >= kFrameBytes
                                ? answer.left(kFrameBytes)
                                : answer + QByteArray(kFrameBytes - answer.size(), '\0');

    LinkRecords r = before;
    DecodeAnswer(r);
    StoreAnswer(r);
    fuzz::CheckStoredAnswer(before, r, seen);

    LinkRecords live = before;
    DecodeLiveFrame(live);
    CopyLiveData(live);
    fuzz::CheckLiveAnswer(before, live, seen);
    return 0;
}
