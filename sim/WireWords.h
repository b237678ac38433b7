// The sensor's side of the wire format: 36-byte frames of 18 unsigned 16-bit words, high byte
// first, and the command codes. Deliberately independent of the program's own codec, so that a
// fault in one of them shows up as a disagreement between the two.
#pragma once

#include <QByteArray>
#include <array>
#include <cstdint>

namespace varnek::sim {

using Word = std::uint16_t;

inline constexpr int kWordsPerFrame = 18;
inline constexpr int kBytesPerFrame = 36;
inline constexpr Word kRequestHeader = 85;  // bytes 0x00 0x55
inline constexpr Word kAnswerHeader = 170;  // bytes 0x00 0xAA

enum class Command : Word {
    CmdSendHeader = 1,
    CmdSendRow = 2,
    CmdGetHeader = 3,
    CmdGetRow = 4,
    CmdGetData = 5,
    CmdSaveEeprom = 6,
    CmdGetId = 7,
    CmdLoadEeprom = 8,
    CmdSendCF = 30,
    CmdSendOffset = 31,
    CmdGetCF = 32,
    CmdGetOffset = 35,
    CmdTrigRec = 50,
    CmdTableStart = 180,
    CmdTableWrite = 182,
    CmdSetBaudrate = 190,
};

constexpr Word code(Command c) {
    return static_cast<Word>(c);
}

using FrameWords = std::array<Word, kWordsPerFrame>;

// Word k of `bytes` (high byte first); 0 when the bytes end before it.
inline Word wordAt(const QByteArray& bytes, int k) {
    if (k < 0 || 2 * k + 1 >= bytes.size()) return 0;
    const auto hi = static_cast<std::uint8_t>(bytes[2 * k]);
    const auto lo = static_cast<std::uint8_t>(bytes[2 * k + 1]);
    return static_cast<Word>(hi << 8 | lo);
}

// Writes word k into `bytes`, growing it with zero bytes when it is too short.
inline void putWord(QByteArray& bytes, int k, Word value) {
    if (bytes.size() < 2 * k + 2) bytes.append(2 * k + 2 - bytes.size(), '\0');
    bytes[2 * k] = static_cast<char>(value >> 8);
    bytes[2 * k + 1] = static_cast<char>(value & 0xFF);
}

inline QByteArray toBytes(const FrameWords& words) {
    QByteArray bytes(kBytesPerFrame, '\0');
    for (int k = 0; k < kWordsPerFrame; ++k) putWord(bytes, k, words[static_cast<std::size_t>(k)]);
    return bytes;
}

inline FrameWords toWords(const QByteArray& bytes) {
    FrameWords words{};
    for (int k = 0; k < kWordsPerFrame; ++k) words[static_cast<std::size_t>(k)] = wordAt(bytes, k);
    return words;
}

// A request as the program sends it: header 85, the command, then up to 16 payload words
// (missing ones are 0).
inline QByteArray request(Word command, std::initializer_list<Word> payload = {}) {
    FrameWords words{};
    words[0] = kRequestHeader;
    words[1] = command;
    int k = 2;
    for (Word w : payload) {
        if (k >= kWordsPerFrame) break;
        words[static_cast<std::size_t>(k++)] = w;
    }
    return toBytes(words);
}

inline QByteArray request(Command command, std::initializer_list<Word> payload = {}) {
    return request(code(command), payload);
}

}  // namespace varnek::sim
