// Throughput of the frame codec: building request frames, decoding a live answer into the
// image and LiveData, and moving the settings and teach table between the image and the
// records. Pure computation on LinkRecords; no port and no event loop.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "core/ParameterImage.h"

namespace varnek {
namespace {

// Records as the program holds them after start-up, with a taught table and a cube-root table.
LinkRecords MakeRecords() {
    LinkRecords r;
    InitWorkingWords(r);
    for (int k = 0; k < kHeaderWords; ++k) r.settings[k] = static_cast<Word>(100 + k);
    r.settings[MaxcolNo] = kCttRows;
    for (int row = 0; row < kCttRows; ++row) {
        for (int k = 0; k < kCttValuesPerRow; ++k)
            r.ctt.CttValues[static_cast<std::size_t>(row)][static_cast<std::size_t>(k)] = static_cast<Word>(1000 + 10 * row + k);
        r.ctt.CttGroups[static_cast<std::size_t>(row)] = static_cast<Word>(row % 4);
    }
    ImageFromSettings(r);
    BuildCubeRootTable(r);
    return r;
}

// A live answer as the sensor sends it: header 170, the echoed command, 16 payload words.
void FillLiveAnswer(LinkRecords& r) {
    const Word words[kFrameWordCount] = {kAnswerHeader, CmdGetData, 2000, 1500, 800, 4100, 3080,
                                         4300, 2, 2018, 1522, 826, 35, 1, 0, 0xFFF6, 0, 0};
    for (int k = 0; k < kFrameWordCount; ++k) {
        r.RxFrame[static_cast<std::size_t>(2 * k)] = static_cast<std::uint8_t>(words[k] >> 8);
        r.RxFrame[static_cast<std::size_t>(2 * k + 1)] = static_cast<std::uint8_t>(words[k] & 0xFF);
    }
}

// BuildFrame for one command; the argument selects it.
void BM_BuildFrame(benchmark::State& state) {
    LinkRecords r = MakeRecords();
    const auto command = static_cast<Word>(state.range(0));
    Word start = 0;
    Word value = 0;
    Word count = 0;
    if (command == CmdSendRow || command == CmdGetRow) start = 7;
    if (command == CmdSetBaudrate) start = 4;
    if (command == CmdTableWrite) {
        start = 14;
        value = kCubeRootAddress;
        count = 14;
    }
    for (auto _ : state) {
        BuildFrame(r, command, start, value, count);
        benchmark::DoNotOptimize(r.TxFrame.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(state.iterations() * kFrameBytes);
}
BENCHMARK(BM_BuildFrame)
    ->ArgName("cmd")
    ->Arg(CmdGetData)
    ->Arg(CmdSendHeader)
    ->Arg(CmdSendRow)
    ->Arg(CmdTableWrite)
    ->Arg(CmdSetBaudrate);

// What the live loop does with each complete answer.
void BM_DecodeLiveFrame_CopyLiveData(benchmark::State& state) {
    LinkRecords r = MakeRecords();
    FillLiveAnswer(r);
    for (auto _ : state) {
        DecodeLiveFrame(r);
        CopyLiveData(r);
        benchmark::DoNotOptimize(r.live);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(state.iterations() * kFrameBytes);
}
BENCHMARK(BM_DecodeLiveFrame_CopyLiveData);

// A header answer decoded into the image and stored into SensorSettings.
void BM_DecodeAnswer_StoreAnswer(benchmark::State& state) {
    LinkRecords r = MakeRecords();
    FillLiveAnswer(r);
    r.RxFrame[3] = static_cast<std::uint8_t>(CmdGetHeader);
    for (auto _ : state) {
        DecodeAnswer(r);
        StoreAnswer(r);
        benchmark::DoNotOptimize(r.settings);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DecodeAnswer_StoreAnswer);

// SensorSettings and the teach table into image words 0..105.
void BM_ImageFromSettings(benchmark::State& state) {
    LinkRecords r = MakeRecords();
    for (auto _ : state) {
        ImageFromSettings(r);
        benchmark::DoNotOptimize(r.image.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(state.iterations() * kParamWords * static_cast<std::int64_t>(sizeof(Word)));
}
BENCHMARK(BM_ImageFromSettings);

// Image words 0..105 back into SensorSettings and the teach table.
void BM_SettingsFromImage(benchmark::State& state) {
    LinkRecords r = MakeRecords();
    for (auto _ : state) {
        SettingsFromImage(r);
        benchmark::DoNotOptimize(r.settings);
        benchmark::DoNotOptimize(r.ctt);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(state.iterations() * kParamWords * static_cast<std::int64_t>(sizeof(Word)));
}
BENCHMARK(BM_SettingsFromImage);

}  // namespace
}  // namespace varnek

BENCHMARK_MAIN();
