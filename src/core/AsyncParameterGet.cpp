/*
 * Reads the header and then each CTT row as a chain of exchanges: each answer's callback stores
 * that answer and requests the next row. The chain ends at `done` after the last row, the first
 * failed exchange, or the first answer the check refuses.
 */
#include "core/AsyncParameterGet.h"

#include "core/AsyncExchange.h"

namespace varnek {

AsyncParameterGet::AsyncParameterGet(LinkRecords& records, AsyncExchange& link)
    : records_(records), link_(link) {}

void AsyncParameterGet::Start(const AnswerCheck& check, std::function<void(bool)> done) {
    check_ = check;
    done_ = std::move(done);
    records_.LinkOk() = 1;
    Request(-1);
}

void AsyncParameterGet::Request(int row) {
    // Row -1 stands for the header, which is sent with argument 0.
    const Word command = row < 0 ? CmdGetHeader : CmdGetRow;
    records_.CurrentCommand() = command;
    BuildFrame(records_, command, static_cast<Word>(row < 0 ? 0 : row));
    link_.Exchange([this, row](bool complete) { Take(row, complete); });
}

void AsyncParameterGet::Take(int row, bool complete) {
    if (!complete) {
        records_.LinkOk() = 0;
        done_(false);
        return;
    }
    DecodeAnswer(records_);
    StoreAnswer(records_);
    // An unset check accepts every answer.
    if (check_ && !check_(records_)) {
        done_(false);
        return;
    }
    // After the header (row -1) the next request is row 0; the chain stops when row + 1 reaches
    // kCttRows.
    if (row + 1 < kCttRows)
        Request(row + 1);
    else
        done_(true);
}

}  // namespace varnek
