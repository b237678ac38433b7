// The sensor's answers through one whole exchange: a scripted peer on the other end of a
// loopback TCP connection or of a pseudo-terminal answers the program's frame with the fuzzer's
// bytes (0 to 1024, in one piece or two), and the program runs ExchangeFrame, ExpectEcho or
// the live exchange as its callers do. Properties:
//   - the answer counts as complete exactly when 36 bytes came (TCP: at least 36, the rest is
//     left unread; serial: exactly 36 queued when the wait ends, so more than 36 in one piece
//     fails), and then the receive buffer holds the first 36 bytes;
//   - a complete answer is decoded into exactly the words and records it names (AnswerChecks.h);
//     an echo passes exactly when it starts 0x00 0xAA and repeats the compared bytes;
//   - every other outcome is the failure state: "TIMEOUT", RunFlag and LinkOk 0, the connection
//     panel in front, and nothing decoded;
//   - whatever came before, the next exchange (a valid header answer) succeeds with exactly its
//     own bytes: nothing of a broken, short or over-long answer leaks into it.
// Control bytes before the answer: byte 0 = operation (bits 0-1), interface (bit 2), the
// answer's bytes 2-35 taken as a difference to the frame sent (bit 3, so that echoes are easy
// to find), the size of a first piece / 4 (bits 4-7, 0 = one piece); byte 1 = the command.
#include <arpa/inet.h>
#include <fcntl.h>
#include <linux/tcp.h>
#include <netinet/in.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTcpSocket>
#include <QTimer>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <deque>
#include <memory>

#include "AnswerChecks.h"
#include "core/Events.h"
#include "core/Popups.h"
#include "core/Transport.h"

using namespace varnek;

namespace {

constexpr int kPtyPortNumber = 4242;
constexpr double kShortAnswerWait = 0.002;  // a short answer fails whatever the wait

// The sensor's side of one line: reads the program's frames and answers each with the next
// scripted answer, in one write or in two (the second on the next pass of the event loop).
class Peer {
public:
    Peer(const char* name, int fd)
        : name_(name),
          fd_(fd),
          readable_(fd, QSocketNotifier::Read),
          writable_(fd, QSocketNotifier::Write) {
        QObject::connect(&readable_, &QSocketNotifier::activated, [this] { Readable(); });
        QObject::connect(&writable_, &QSocketNotifier::activated, [this] { Flush(); });
        writable_.setEnabled(false);
    }
    void Script(QByteArray answer, int firstPiece) {
        script_.push_back({std::move(answer), firstPiece});
    }
    bool Quiet() const {
        return script_.empty() && pendingWrites_ == 0 && out_.isEmpty() && request_.isEmpty();
    }
    std::uint64_t written() const { return written_; }

private:
    struct Answer {
        QByteArray bytes;
        int firstPiece;
    };
    void Readable() {
        char buf[4096];
        const ssize_t n = ::read(fd_, buf, sizeof buf);
        if (n <= 0) return;
        request_.append(buf, n);
        while (request_.size() >= kFrameBytes) {
            FUZZ_CHECK(!script_.empty(), "%s: the program sent a frame nobody expected: %s", name_,
                       request_.left(kFrameBytes).toHex(' ').constData());
            request_.remove(0, kFrameBytes);
            const Answer a = script_.front();
            script_.pop_front();
            const int first =
                a.firstPiece > 0 ? std::min<int>(a.firstPiece, a.bytes.size()) : a.bytes.size();
            Write(a.bytes.left(first));
            if (first < a.bytes.size()) {
                ++pendingWrites_;
                QTimer::singleShot(0, [this, rest = a.bytes.mid(first)] {
                    Write(rest);
                    --pendingWrites_;
                });
            }
        }
    }
    // A non-blocking line may take only part of a write, or nothing for a moment (a first long
    // run stopped on that once, after 460,000 inputs on a busy machine); the rest goes out, in
    // order, as soon as the line takes it.
    void Write(const QByteArray& bytes) {
        out_ += bytes;
        Flush();
    }
    void Flush() {
        while (!out_.isEmpty()) {
            const ssize_t n = ::write(fd_, out_.constData(), static_cast<size_t>(out_.size()));
            if (n > 0) {
                written_ += static_cast<std::uint64_t>(n);
                out_.remove(0, n);
                continue;
            }
            FUZZ_CHECK(n == 0 || errno == EAGAIN, "%s: the peer cannot write its answer (%s)",
                       name_, std::strerror(errno));
            break;
        }
        writable_.setEnabled(!out_.isEmpty());
    }

    const char* name_;
    int fd_;
    QSocketNotifier readable_;
    QSocketNotifier writable_;
    QByteArray out_;  // answer bytes the line has not taken yet
    QByteArray request_;
    std::deque<Answer> script_;
    int pendingWrites_ = 0;
    std::uint64_t written_ = 0;
};

struct Harness {
    int argc = 1;
    char name[32] = "fuzz_sensor_exchange";
    char* argv[2] = {name, nullptr};
    QCoreApplication app{argc, argv};
    LinkRecords records;
    Word runFlag = 0;
    ScriptedPopups popups;
    Transport transport{records, runFlag, popups};
    QString status;
    int panelShown = 0;
    std::unique_ptr<Peer> tcpPeer, ptyPeer;
    int clientFd = -1;
    int ptySlave = -1;

    Harness() {
        transport.hooks.showLinkStatus = [this](const QString& s) { status = s; };
        transport.hooks.showConnectionPanel = [this] { ++panelShown; };

        // TCP: a listening socket on loopback; the kernel completes the connection, then the
        // peer takes it over.
        const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof addr;
        FUZZ_CHECK(::bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
                       ::listen(listener, 1) == 0 &&
                       ::getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &len) == 0,
                   "no loopback socket");
        transport.settings.InterfaceType = kInterfaceTcp;
        transport.settings.ServerName = QStringLiteral("127.0.0.1");
        transport.settings.PortNumber = ntohs(addr.sin_port);
        transport.ConnectTcp();
        FUZZ_CHECK(transport.TcpConnected == 1, "cannot connect to the peer");
        const int peerFd = ::accept4(listener, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        FUZZ_CHECK(peerFd >= 0, "accept failed");
        ::close(listener);
        const int one = 1;
        ::setsockopt(peerFd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        tcpPeer = std::make_unique<Peer>("TCP", peerFd);
        // Without Nagle's delay the program's frame after an unanswered one goes out at once.
        auto* socket = transport.findChild<QTcpSocket*>();
        socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        clientFd = static_cast<int>(socket->socketDescriptor());

        // RS-232: a pseudo-terminal. Its slave stays open here as well: while no slave is open,
        // the master side reads EIO.
        int master = -1;
        char slaveName[128];
        FUZZ_CHECK(::openpty(&master, &ptySlave, slaveName, nullptr, nullptr) == 0, "no pty");
        ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);
        ::fcntl(master, F_SETFD, FD_CLOEXEC);
        ptyPeer = std::make_unique<Peer>("pty", master);
        transport.portMap.SetEntry(kPtyPortNumber, QString::fromLocal8Bit(slaveName));
        transport.settings.ComPort = kPtyPortNumber;
        transport.settings.BaudIndex = 4;
        transport.OpenComPort();
        FUZZ_CHECK(transport.OpenResult == 0, "cannot open %s", slaveName);
    }
};

Harness* h = nullptr;

// TCP: everything the peer wrote has arrived at the program's socket and been read from it.
bool TcpDelivered() {
    tcp_info info{};
    socklen_t len = sizeof info;
    int queued = 0;
    return ::getsockopt(h->clientFd, IPPROTO_TCP, TCP_INFO, &info, &len) == 0 &&
           info.tcpi_bytes_received == h->tcpPeer->written() &&
           ::ioctl(h->clientFd, FIONREAD, &queued) == 0 && queued == 0;
}

// Waits until the peer has answered everything scripted and every byte it sent has reached the
// program (TCP: read from the socket; serial: in the transport's input queue or taken by the
// exchange), so that each input starts from a quiet line.
void Drain(bool tcp, qsizetype sent, int taken) {
    const double deadline = Timer() + 5.0;
    for (;;) {
        bool quiet = (tcp ? *h->tcpPeer : *h->ptyPeer).Quiet();
        if (quiet && tcp) quiet = TcpDelivered();
        if (quiet && !tcp) quiet = taken + h->transport.SerialBytesQueued() >= sent;
        if (quiet) return;
        FUZZ_CHECK(Timer() < deadline,
                   "bytes the peer sent did not arrive (%s, %lld sent, %d taken)",
                   tcp ? "TCP" : "serial", static_cast<long long>(sent), taken);
        WaitForEvents(std::chrono::milliseconds(1));
    }
}

void Reset(const LinkRecords& filled, bool tcp) {
    h->records = filled;
    h->runFlag = 1;
    h->records.LinkOk() = 1;
    h->status.clear();
    h->panelShown = 0;
    h->transport.settings.InterfaceType = tcp ? kInterfaceTcp : kInterfaceRs232;
}

void CheckFailureState(const char* what) {
    FUZZ_CHECK(h->status == QLatin1String("TIMEOUT") && h->runFlag == 0 &&
                   h->records.LinkOk() == 0 && h->panelShown == 1,
               "%s: not the failure state (status '%s', RunFlag %u, LinkOk %u)", what,
               qPrintable(h->status), unsigned{h->runFlag}, unsigned{h->records.LinkOk()});
}

void CheckNoFailure(const char* what) {
    FUZZ_CHECK(h->status.isEmpty() && h->runFlag == 1 && h->panelShown == 0,
               "%s: failure state after a good answer (status '%s')", what, qPrintable(h->status));
}

struct EchoCommand {
    Word command;
    int words;  // compared, counting the header
};
constexpr EchoCommand kEchoCommands[] = {
    {CmdSendHeader, 18}, {CmdSendRow, 9},     {CmdSaveEeprom, 2},
    {CmdLoadEeprom, 2},  {CmdSendCF, 5},      {CmdSendOffset, 2},
    {CmdTableStart, 2},  {CmdTableWrite, 18}, {CmdSetBaudrate, 3}};
constexpr Word kGetCommands[] = {CmdGetHeader, CmdGetRow, CmdGetCF, CmdGetOffset, CmdGetData};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    h = new Harness;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2 || size > 2 + kFrameBufferBytes) return 0;
    const int op = data[0] & 3;
    const bool tcp = (data[0] & 4) == 0;
    const bool relative = (data[0] & 8) != 0;
    const int firstPiece = (data[0] >> 4) * 4;
    const std::uint8_t parameter = data[1];
    QByteArray answer(reinterpret_cast<const char*>(data + 2), static_cast<qsizetype>(size - 2));

    LinkRecords filled;
    fuzz::FillRecords(filled);
    Reset(filled, tcp);

    // The frame, built as the callers build it.
    int echoWords = 0;
    Word command = 0;
    Word start = 0;
    if (op == 1) {
        const EchoCommand& e = kEchoCommands[parameter % std::size(kEchoCommands)];
        command = e.command;
        echoWords = e.words;
        start = static_cast<Word>(parameter / std::size(kEchoCommands) % 16);
        if (command == CmdTableWrite) start = 0;
    } else if (op == 2) {
        command = CmdGetData;
    } else {
        command = kGetCommands[parameter % std::size(kGetCommands)];
        start = static_cast<Word>(parameter / std::size(kGetCommands) % 20);
    }
    h->records.CurrentCommand() = command;
    BuildFrame(h->records, command, start, kCubeRootAddress, 14);
    if (relative)
        for (int i = 2; i < std::min<int>(answer.size(), kFrameBytes); ++i)
            answer[i] =
                static_cast<char>(answer[i] ^ h->records.TxFrame[static_cast<std::size_t>(i)]);
    const LinkRecords before = h->records;

    (tcp ? *h->tcpPeer : *h->ptyPeer).Script(answer, firstPiece);
    h->transport.answerTimeout = answer.size() >= kFrameBytes ? 3.0 : kShortAnswerWait;
    const char* what = op == 1 ? "ExpectEcho" : op == 2 ? "live exchange" : "ExchangeFrame";
    switch (op) {
        case 1:
            h->transport.FlushQueues();
            h->transport.WriteFrame();
            h->transport.ExpectEcho(echoWords);
            break;
        case 2:
            h->transport.ExchangeLiveFrame();
            break;
        default:
            h->transport.ExchangeFrame();
            break;
    }
    const bool complete = h->transport.RxRemaining == 0;
    const int taken = kFrameBytes - h->transport.RxRemaining;
    if (tcp || answer.size() <= kFrameBytes)
        FUZZ_CHECK(complete == (answer.size() >= kFrameBytes), "%s: %lld answer bytes, %s", what,
                   static_cast<long long>(answer.size()), complete ? "complete" : "incomplete");
    const QByteArray frame = answer.left(kFrameBytes);
    if (complete)
        FUZZ_CHECK(QByteArray(reinterpret_cast<const char*>(h->records.RxFrame.data()),
                              kFrameBytes) == frame,
                   "%s: the receive buffer does not hold the answer's first 36 bytes", what);

    if (op == 2) {  // the acquisition loop's part
        if (complete) {
            DecodeLiveFrame(h->records);
            CopyLiveData(h->records);
        } else {
            h->transport.OnLinkTimeout();
        }
    }
    LinkRecords after = h->records;
    if (op == 1) {
        bool echo = complete && frame[0] == 0 && static_cast<unsigned char>(frame[1]) == 0xAA;
        for (int i = 2; echo && i < 2 * echoWords; ++i)
            echo =
                static_cast<std::uint8_t>(frame[i]) == before.TxFrame[static_cast<std::size_t>(i)];
        FUZZ_CHECK(after.LinkOk() == (echo ? 1 : 0), "%s(%d): LinkOk %u for %s echo", what,
                   echoWords, unsigned{after.LinkOk()}, echo ? "a good" : "a wrong");
        echo ? CheckNoFailure(what) : CheckFailureState(what);
        after.LinkOk() = before.image[image::kLinkOk];
        fuzz::CheckImageElsewhere(before, after, kImageWords);
        FUZZ_CHECK(after.settings == before.settings && after.ctt == before.ctt,
                   "an echo changed the settings");
    } else if (!complete) {
        CheckFailureState(what);
        after.LinkOk() = before.image[image::kLinkOk];
        fuzz::CheckImageElsewhere(before, after, kImageWords);
        FUZZ_CHECK(after.settings == before.settings && after.ctt == before.ctt,
                   "an incomplete answer changed the settings");
    } else {
        CheckNoFailure(what);
        if (op == 2)
            fuzz::CheckLiveAnswer(before, after, frame);
        else
            fuzz::CheckStoredAnswer(before, after, frame);
    }
    FUZZ_CHECK(after.TxFrame == before.TxFrame, "the exchange changed the frame sent");
    Drain(tcp, answer.size(), taken);

    // The next exchange gets exactly its own answer.
    Reset(filled, tcp);
    SensorSettings sent;
    for (int k = 0; k < kHeaderWords; ++k) sent[k] = static_cast<Word>(0xA000 + 257 * k);
    QByteArray good;
    good += '\0';
    good += '\xAA';
    good += '\0';
    good += static_cast<char>(CmdGetHeader);
    for (int k = 0; k < kHeaderWords; ++k) {
        good += static_cast<char>(sent[k] >> 8);
        good += static_cast<char>(sent[k] & 0xFF);
    }
    (tcp ? *h->tcpPeer : *h->ptyPeer).Script(good, 0);
    h->transport.answerTimeout = 3.0;
    h->records.CurrentCommand() = CmdGetHeader;
    BuildFrame(h->records, CmdGetHeader);
    h->transport.ExchangeFrame();
    sent[MaxcolNo] = kCttRows;
    FUZZ_CHECK(h->transport.RxRemaining == 0 && h->records.settings == sent && h->status.isEmpty(),
               "the exchange after a %lld-byte answer did not get its own answer (status '%s')",
               static_cast<long long>(answer.size()), qPrintable(h->status));
    Drain(tcp, good.size(), kFrameBytes);
    return 0;
}
