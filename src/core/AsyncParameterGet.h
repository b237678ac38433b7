// GetParameterSet from the sensor's RAM over an AsyncExchange: the same frames and the same
// storing of each answer as the window's Get, driven by the event loop, so that the parameter
// sets of many sensors are read at the same time.
#pragma once

#include <functional>

#include "core/ParameterImage.h"
#include "core/ParameterTransfer.h"

namespace varnek {

class AsyncExchange;

class AsyncParameterGet {
public:
    // `records` receives the set (SensorSettings and CTT); `link` is open.
    AsyncParameterGet(LinkRecords& records, AsyncExchange& link);

    // LinkOk 1; CmdGetHeader, then CmdGetRow for rows 0..14, each answer decoded and stored as
    // it arrives. Stops at the first failed exchange (LinkOk 0) or at the first answer `check`
    // refuses (LinkOk left at 1), keeping what had arrived. `done(true)` when every answer came
    // and passed; it runs from the event loop.
    void Start(const AnswerCheck& check, std::function<void(bool)> done);

private:
    void Request(int row);  // -1: the header
    void Take(int row, bool complete);

    LinkRecords& records_;
    AsyncExchange& link_;
    AnswerCheck check_;
    std::function<void(bool)> done_;
};

}  // namespace varnek
