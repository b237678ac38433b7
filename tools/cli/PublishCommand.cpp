/*
 * Runs publish and fleet publish: RunPublish builds the broker settings and one Feed per sensor,
 * and a Publisher drives every feed in one QEventLoop. A feed goes Open, then Opened (the stream
 * is stopped), then ReadId (publish only: it names the sensor and starts its broker), then
 * ReadParameters, then Request and Take, repeated by the feed's cycle timer. Any failure goes to
 * Failed, which either ends the command or starts Open again through the retry timer. End stops
 * the feeds and quits the loop once every feed has reported Finished; RunPublish then prints the
 * frames-and-dropped table.
 */
#include "tools/cli/PublishCommand.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTimer>
#include <algorithm>
#include <memory>
#include <vector>

#include "core/AsyncExchange.h"
#include "core/AsyncParameterGet.h"
#include "core/FileNames.h"
#include "core/SensorExchanges.h"
#include "core/Trace.h"
#include "tools/cli/CliPaths.h"
#include "tools/cli/LinkFailure.h"
#include "tools/cli/LinkTarget.h"
#include "tools/cli/MqttPublisher.h"
#include "tools/cli/PublishMessages.h"
#include "tools/cli/SensorsFile.h"

namespace varnek::cli {
namespace {

// A zero --port becomes 1883, or 8883 when a CA file asks for TLS (see RunPublish).
constexpr int kDefaultPort = 1883;
constexpr int kDefaultTlsPort = 8883;

// One sensor: its link, its broker connection and where its turn stands.
struct Feed {
    QString name;   // fleet: NAME; publish: empty until the identification came
    QString level;  // the topic level of the sensor
    QString target;
    QString source;  // publish: where the link settings came from
    LinkSettings settings;
    ComPortMap portMap;
    LinkRecords records;
    // Kept so that onConnected can send the retained set again after each broker reconnect; empty
    // until the first read succeeded.
    QByteArray parameters;  // the last parameter set read, as JSON
    FailureNotes notes;
    QString wrongAnswer;
    std::unique_ptr<AsyncExchange> link;
    std::unique_ptr<AsyncParameterGet> get;
    std::unique_ptr<MqttPublisher> mqtt;
    QTimer cycle;  // the next request
    QTimer retry;  // the next attempt after a failure
    QElapsedTimer cycleClock;
    // Doubled by Failed up to kLastRetrySeconds, and back to the first value after a parameter set
    // was read.
    int retrySeconds = MqttPublisher::kFirstRetrySeconds;
    long long frames = 0;
    // Guards left_ against a feed being counted twice.
    bool finished = false;
};

class Publisher {
public:
    // The trace sink exists only with --trace; otherwise each feed's notes forward to null.
    Publisher(const Options& o, std::FILE* err, BrokerSettings broker)
        : options_(o), err_(err), broker_(std::move(broker)) {
        if (o.trace) trace_ = std::make_unique<StreamTraceSink>(err);
    }

    // Feeds live in unique_ptrs, so the &feed captured by the timer lambdas stays valid when
    // feeds_ grows; the timers are the connections' context, so the lambdas go away with the feed.
    void Add(std::unique_ptr<Feed> f) {
        Feed& feed = *f;
        InitWorkingWords(feed.records);
        feed.notes.forward = trace_.get();
        feed.cycle.setSingleShot(true);
        QObject::connect(&feed.cycle, &QTimer::timeout, &feed.cycle,
                         [this, &feed] { Request(feed); });
        feed.retry.setSingleShot(true);
        QObject::connect(&feed.retry, &QTimer::timeout, &feed.retry, [this, &feed] { Open(feed); });
        feeds_.push_back(std::move(f));
    }

    // Starts every sensor (fleet: every broker connection too); handles events until the end.
    int Run() {
        // Fleet feeds are named already, so their broker starts before the link; a publish feed
        // has no name yet and gets its broker after the identification.
        for (auto& f : feeds_) {
            if (!f->name.isEmpty()) StartBroker(*f);
            Open(*f);
        }
        // If End was already called during the starts, the loop is not entered and status_ holds
        // End's status.
        if (!ending_) loop_.exec();
        return status_;
    }

    // Ctrl-C, --count, a failure that ends the command: each broker connection says "offline"
    // and closes, then the loop ends.
    void End(int status = kExitOk, const QString& error = {}) {
        // Only the first call counts: a Ctrl-C after --count, or a second failure, changes neither
        // status nor error.
        if (ending_) return;
        ending_ = true;
        status_ = status;
        error_ = error;
        // Each feed reports Finished once; the loop quits when this reaches zero.
        left_ = static_cast<int>(feeds_.size());
        for (auto& f : feeds_) {
            f->cycle.stop();
            f->retry.stop();
            CloseLink(*f);
            // A feed with a broker finishes once "offline" has gone out; one without a broker
            // (publish before its identification) finishes in the next pass, so Finished never
            // runs inside End.
            if (f->mqtt)
                f->mqtt->Finish([this, &feed = *f] { Finished(feed); });
            else
                QTimer::singleShot(0, &f->cycle, [this, &feed = *f] { Finished(feed); });
        }
    }

    const std::vector<std::unique_ptr<Feed>>& feeds() const { return feeds_; }
    QString error() const { return error_; }

private:
    bool fleet() const { return options_.command == Command::Fleet; }

    // In fleet each line names the sensor, since many feeds write to the same error output.
    void Note(const Feed& f, const QString& line) {
        if (fleet())
            std::fprintf(err_, "varnek-cli: %s: %s\n", qPrintable(f.name), qPrintable(line));
        else
            std::fprintf(err_, "varnek-cli: %s\n", qPrintable(line));
        std::fflush(err_);
    }

    // "TOPIC/LEVEL/LAST", e.g. topic "plant", level "S1" and "status" give "plant/S1/status".
    QString Topic(const Feed& f, const char* last) const {
        return QStringLiteral("%1/%2/%3").arg(options_.publish.topic, f.level, QLatin1String(last));
    }

    void StartBroker(Feed& f) {
        f.level = TopicLevel(f.name);
        f.mqtt = std::make_unique<MqttPublisher>(broker_, Topic(f, "status"));
        f.mqtt->onNote = [this, &f](const QString& line) { Note(f, line); };
        // A broker that cannot be reached at the very start ends the whole command, every sensor
        // included.
        f.mqtt->onStartFailed = [this](const QString& line) { End(kExitBroker, line); };
        // The retained parameter set again after each connect: a broker that was restarted
        // without its store has lost it.
        f.mqtt->onConnected = [this, &f] {
            if (!f.parameters.isEmpty())
                f.mqtt->PublishRetained(Topic(f, "parameters"), f.parameters);
        };
        f.mqtt->Start();
    }

    // Each attempt builds a new AsyncExchange and AsyncParameterGet, and clears the failure flag
    // and the wrong answer, so that Why describes this attempt only.
    void Open(Feed& f) {
        if (ending_) return;
        f.link = std::make_unique<AsyncExchange>(f.records);
        f.link->SetTraceSink(&f.notes);
        f.get = std::make_unique<AsyncParameterGet>(f.records, *f.link);
        f.notes.failed = false;
        f.wrongAnswer.clear();
        f.link->Open(f.settings, f.portMap.DevicePath(f.settings.ComPort),
                     [this, &f](bool open) { Opened(f, open); });
    }

    void Opened(Feed& f, bool open) {
        // Answers that arrive after End, or after CloseLink dropped the link, are ignored.
        if (ending_ || !f.link) return;
        if (!open) {
            Failed(f, OpenFailureText(*f.link, f.target));
            return;
        }
        // As live: a triggered stream that a recording left running is switched off first.
        f.link->StopStreamThen([this, &f] {
            if (f.mqtt)
                ReadParameters(f);
            else
                ReadId(f);
        });
    }

    // publish: the identification names the topics, as `id` shows it.
    void ReadId(Feed& f) {
        f.records.CurrentCommand() = CmdGetId;
        BuildFrame(f.records, CmdGetId);
        // The identification gets a longer time-out over TCP; the callback sets it back to kAnswer
        // for the frames that follow.
        f.link->answerTimeout =
            Seconds(f.link->IsTcp() ? timeouts::kIdentifyTcp : timeouts::kAnswer);
        f.link->Exchange([this, &f](bool ok) {
            if (ending_ || !f.link) return;
            f.link->answerTimeout = Seconds(timeouts::kAnswer);
            if (!ok) {
                Failed(f, QStringLiteral("no identification: %1").arg(Why(f)));
                return;
            }
            // The first kFrameBytes bytes of the received frame are the identification; TopicLevel
            // makes them a valid topic level.
            const QByteArray id(reinterpret_cast<const char*>(f.records.RxFrame.data()),
                                kFrameBytes);
            f.name = TopicLevel(SensorIdText(id));
            StartBroker(f);
            ReadParameters(f);  // unless the broker ended the command already
        });
    }

    void ReadParameters(Feed& f) {
        if (ending_ || !f.get) return;
        // The first callback checks each answer and keeps its wrong-answer text for Why; returning
        // false rejects that answer.
        f.get->Start(
            [&f](const LinkRecords& r) {
                f.wrongAnswer = WrongGetAnswer(r);
                return f.wrongAnswer.isEmpty();
            },
            [this, &f](bool ok) {
                if (ending_ || !f.link) return;
                if (!ok) {
                    Failed(f,
                           QStringLiteral("the parameter set could not be read: %1").arg(Why(f)));
                    return;
                }
                // The status turns "online" only after the retained parameters have been offered,
                // and a successful read resets the back-off.
                f.parameters = ParameterSetJson(f.records, QDateTime::currentDateTime());
                f.mqtt->PublishRetained(Topic(f, "parameters"), f.parameters);
                f.mqtt->SetOnline(true);
                f.retrySeconds = MqttPublisher::kFirstRetrySeconds;
                Request(f);
            });
    }

    void Request(Feed& f) {
        if (ending_ || !f.link) return;
        // The clock starts before the request, so --interval measures from the start of one
        // request to the start of the next, including the exchange time.
        f.cycleClock.start();
        f.records.CurrentCommand() = CmdGetData;
        BuildFrame(f.records, CmdGetData);
        f.link->Exchange([this, &f](bool ok) { Take(f, ok); });
    }

    // One answer to CmdGetData, checked as live checks it, decoded as live decodes it.
    void Take(Feed& f, bool ok) {
        // A link that was closed meanwhile (Ctrl-C) may still have answered.
        if (ending_ || !f.link) return;
        // The frame is decoded first so that its header words can be checked against CmdGetData.
        if (ok) {
            DecodeLiveFrame(f.records);
            const ParameterImage& a = f.records.image;
            f.wrongAnswer =
                WrongAnswerText(a[image::kDataFrame], a[image::kDataFrame + 1], CmdGetData);
            ok = f.wrongAnswer.isEmpty();
        }
        if (!ok) {
            Failed(f, QStringLiteral("stopped after %1 frames: %2").arg(f.frames).arg(Why(f)));
            return;
        }
        CopyLiveData(f.records);
        // PublishFrame's result is ignored; a refused frame is counted by MqttPublisher and shown
        // in the final table.
        f.mqtt->PublishFrame(Topic(f, "live"),
                             LiveFrameJson(f.records.live, QDateTime::currentDateTime()));
        ++f.frames;
        // The count is checked per feed, but the first feed to reach it ends the command for all
        // feeds.
        if (options_.count && f.frames >= *options_.count) {
            End();
            return;
        }
        const double interval = options_.interval;
        // Example: an interval of 0.5 s and an exchange that took 120 ms give a wait of 380 ms; an
        // exchange of 700 ms gives 0. An interval of zero or less waits kLoopPause.
        const qint64 wait =
            interval <= 0 ? timeouts::kLoopPause.count()
                          : std::max<qint64>(0, qint64(interval * 1000.0) - f.cycleClock.elapsed());
        f.cycle.start(static_cast<int>(wait));
    }

    // "REASON on TARGET"; it reads f.link, so it must be called before CloseLink.
    QString Why(const Feed& f) const {
        return QStringLiteral("%1 on %2")
            .arg(LinkFailureText(f.notes, f.records.TxFrame, f.wrongAnswer,
                                 f.link->ServerClosed
                                     ? QStringLiteral("Server has closed connection!")
                                     : QString()),
                 f.target);
    }

    // The sensor failed: publish before the identification ends the command as live would;
    // otherwise the status turns "offline" and the sensor is tried again, 1 s doubling to 30 s.
    void Failed(Feed& f, const QString& why) {
        // The link is closed before anything else, so that the next attempt starts with a new one.
        CloseLink(f);
        // No broker means publish before its identification: the command ends with kExitLink, and
        // the settings source is appended to the message.
        if (!f.mqtt) {
            End(kExitLink, why + f.source);
            return;
        }
        f.mqtt->SetOnline(false);
        Note(f, QStringLiteral("%1; status offline, trying again in %2 s")
                    .arg(why)
                    .arg(f.retrySeconds));
        f.retry.start(f.retrySeconds * 1000);
        // Attempts wait 1, 2, 4, 8, 16, 30, 30, ... seconds.
        f.retrySeconds = std::min(f.retrySeconds * 2, MqttPublisher::kLastRetrySeconds);
    }

    // The link is closed in the next pass, not from within its own callback; the next attempt
    // makes a new one. What it still reports before then is ignored (no f.link).
    static void CloseLink(Feed& f) {
        // Releasing the link empties f.link at once, which every callback checks; the parameter
        // reader is reset too because it was built on this link.
        if (!f.link) return;
        AsyncExchange* link = f.link.release();
        f.get.reset();
        // The link is the timer's context, so the close runs in the next pass, not inside the
        // link's own callback, and deleteLater frees it afterwards.
        QTimer::singleShot(0, link, [link] {
            link->Close();
            link->deleteLater();
        });
    }

    void Finished(Feed& f) {
        if (f.finished) return;
        f.finished = true;
        if (--left_ == 0) loop_.quit();
    }

    // A reference: the Options passed in must outlive the Publisher, as they do in RunPublish.
    const Options& options_;
    std::FILE* err_;
    BrokerSettings broker_;
    std::unique_ptr<StreamTraceSink> trace_;
    std::vector<std::unique_ptr<Feed>> feeds_;
    QEventLoop loop_;
    bool ending_ = false;
    int status_ = kExitOk;
    int left_ = 0;
    QString error_;
};

// --auth FILE: the user name on the first line, the password on the second.
bool ReadAuth(const QString& path, BrokerSettings& b, QString* error) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("%1 cannot be read").arg(Shown(path));
        return false;
    }
    // At most 64 KiB are read. A missing line gives an empty string through value(), and a
    // trailing '\r' is cut so that CRLF files work. The password may be empty; the user name may
    // not.
    const QList<QByteArray> lines = f.read(64 * 1024).split('\n');
    const auto line = [&](int i) {
        QByteArray l = lines.value(i);
        if (l.endsWith('\r')) l.chop(1);
        return QString::fromUtf8(l);
    };
    b.user = line(0);
    b.password = line(1);
    if (b.user.isEmpty()) {
        *error = QStringLiteral("%1 has no user name on its first line").arg(Shown(path));
        return false;
    }
    return true;
}

}  // namespace

int RunPublish(const Options& o, const ConfigLocation& location, std::FILE* out, std::FILE* err,
               QString* error, const std::function<void(std::function<void()>)>& setStop) {
    const PublishOptions& p = o.publish;
    BrokerSettings broker;
    broker.host = p.brokerHost;
    // Example: no --port and a CA file give 8883; --port 1884 is kept whatever the CA file.
    broker.port =
        p.brokerPort != 0 ? p.brokerPort : (p.caFile.isEmpty() ? kDefaultPort : kDefaultTlsPort);
    broker.caFile = p.caFile;
    broker.qos = p.qos;
    if (!p.authFile.isEmpty() && !ReadAuth(p.authFile, broker, error)) return kExitFile;
    // The CA file is only opened here to check that it can be read, so that an unreadable file
    // fails before any connection is made.
    if (!p.caFile.isEmpty() && !QFile(p.caFile).open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("%1 cannot be read").arg(Shown(p.caFile));
        return kExitFile;
    }

    Publisher publisher(o, err, broker);
    if (o.command == Command::Fleet) {
        SensorsFileResult file = ReadSensorsFile(o.file);
        if (file.status != kExitOk) {
            *error = file.error;
            return file.status;
        }
        ComPortMap portMap;
        // The COM port map is loaded once and copied into each feed, so ApplyLinkOptions changes
        // only that sensor's copy.
        portMap.Load(location.Shared(files::kComPorts).path);
        for (FleetSensor& s : file.sensors) {
            auto f = std::make_unique<Feed>();
            f->name = s.name;
            f->portMap = portMap;
            ApplyLinkOptions(s.link, f->settings, f->portMap);
            f->target = LinkTargetText(f->settings, f->portMap);
            publisher.Add(std::move(f));
        }
    } else {
        // publish reaches its one sensor through the same command-line link options as the other
        // commands.
        CommandLineLink link = ReadCommandLineLink(o, location);
        auto f = std::make_unique<Feed>();
        f->settings = link.settings;
        f->portMap = std::move(link.portMap);
        f->source = link.source;
        f->target = LinkTargetText(f->settings, f->portMap);
        publisher.Add(std::move(f));
    }
    // Ctrl-C now calls End; clearing the hook after Run keeps a late Ctrl-C away from the
    // Publisher, which goes out of scope on return.
    setStop([&publisher] { publisher.End(); });
    const int status = publisher.Run();
    setStop({});
    *error = publisher.error();

    // Only feeds with a broker appear, so a publish that never read its identification prints just
    // the header.
    std::fprintf(out, "sensor\tframes\tdropped\n");
    for (const auto& f : publisher.feeds())
        if (f->mqtt)
            std::fprintf(out, "%s\t%lld\t%lld\n", qPrintable(f->name), f->frames,
                         f->mqtt->dropped());
    std::fflush(out);
    return status;
}

}  // namespace varnek::cli
