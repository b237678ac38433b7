// varnek-cli publish and fleet publish against a real mosquitto broker and simulated sensors:
// every frame the sensor sent arrives field for field; the status and its last will; a broker
// that goes away and comes back; a sensor that goes away; refused brokers; a line of sensors
// with a dead one.
#include <gtest/gtest.h>
#include <signal.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <memory>
#include <vector>

#include "AppHarness.h"
#include "MqttBroker.h"
#include "core/ParameterImage.h"
#include "sim/SensorModel.h"
#include "sim/TcpSensorServer.h"

namespace varnek::clitest {
namespace {

// Runs varnek-cli as a child process against a local MQTT broker and simulated TCP sensors, then
// checks what a subscriber receives and what the process prints. Each test builds its own broker,
// Sensor and Subscriber, starts CliProcess with command-line arguments, and waits with WaitUntil,
// because messages reach the subscriber some time after the process sends them. Sensor records
// each data frame it answered with, decoded into LiveData, so ExpectFrame can compare the live
// payload at index i with the frame at the same index. kTopic is the topic prefix the
// single-sensor tests expect; fleet publish builds its prefix from --topic and the names in its
// list file.
constexpr char kTopic[] = "varnek/VARNEK-SIM_CS-1_V1.0_SN_000001";

// A simulated sensor on loopback that keeps the data frames it sent, decoded as the link core
// decodes them.
struct Sensor {
    Sensor() {
        model.setNoise(40);
        listen();
        QObject::connect(&server, &sim::SensorEndpoint::answerSent, [this](const QByteArray& b) {
            // Only answers exactly kFrameBytes long whose word at index 1 is CmdGetData are kept,
            // so sent holds just the data frames, in the order they were sent.
            if (b.size() != kFrameBytes || sim::wordAt(b, 1) != CmdGetData) return;
            LinkRecords r;
            // The record is initialised before the received bytes overwrite RxFrame, so decoding
            // starts from the record's initial state rather than from leftover working words.
            InitWorkingWords(r);
            std::copy(b.begin(), b.end(), r.RxFrame.begin());
            DecodeLiveFrame(r);
            CopyLiveData(r);
            sent.push_back(r.live);
        });
    }
    // Port 0 lets the system pick a free port; the sensor-outage test passes the old port back
    // after close() so the address the CLI was given works again.
    void listen(quint16 port = 0) { EXPECT_TRUE(server.listen(QHostAddress::LocalHost, port)); }
    // The "host:port" form that --tcp takes, built from the port the server actually bound.
    QString address() const { return QStringLiteral("127.0.0.1:%1").arg(server.port()); }

    sim::SensorModel model;
    sim::TcpSensorServer server{model};
    std::vector<LiveData> sent;
};

// A payload that is not valid JSON, or not an object, yields an empty object, so the field checks
// then fail instead of crashing.
QJsonObject Json(const QByteArray& payload) {
    return QJsonDocument::fromJson(payload).object();
}

// A payload of .../live against the frame the sensor sent.
void ExpectFrame(const QByteArray& payload, const LiveData& l) {
    const QJsonObject o = Json(payload);
    const struct {
        const char* key;
        int value;
    } fields[] = {{"r", l.Red},     {"g", l.Green},    {"b", l.Blue},       {"x", l.X},
                  {"y", l.Y},       {"int", l.Int},    {"c_no", l.ColorNo}, {"delta_c", l.DeltaC},
                  {"temp", l.Temp}, {"grp", l.GroupNo}};
    // toInt(-99999) turns a missing or non-integer key into -99999, so a field that is absent
    // fails the comparison.
    for (const auto& f : fields)
        EXPECT_EQ(o.value(QLatin1String(f.key)).toInt(-99999), f.value)
            << f.key << " in " << payload.constData();
    QJsonArray outputs;
    // The expected outputs are four booleans taken from bits 0 to 3 of ColorNo, or all true when
    // ColorNo is 16 or more; for example, ColorNo 5 (binary 0101) gives [true,false,true,false],
    // and ColorNo 16 gives four trues.
    for (int bit = 0; bit < 4; ++bit) outputs.append(l.ColorNo >= 16 || ((l.ColorNo >> bit) & 1));
    EXPECT_EQ(
        QJsonDocument(o.value(QLatin1String("outputs")).toArray()).toJson(QJsonDocument::Compact),
        QJsonDocument(outputs).toJson(QJsonDocument::Compact));
    // The time must be ISO 8601 local time with milliseconds and a numeric UTC offset, for example
    // 2000-01-01T12:00:00.000+01:00.
    EXPECT_TRUE(QRegularExpression(
                    QStringLiteral(R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}[+-]\d\d:\d\d$)"))
                    .match(o.value(QLatin1String("time")).toString())
                    .hasMatch())
        << payload.constData();
    // Twelve keys are the ten numeric fields plus outputs and time, so any extra key in the
    // payload fails here.
    EXPECT_EQ(o.size(), 12) << payload.constData();
}

TEST(CliPublish, EveryFrameTheSensorSentArrivesFieldForFieldWithStatusAndParameters) {
    MqttBroker broker;
    ASSERT_TRUE(broker.ok());
    Sensor sensor;
    sim::ParameterSet set = apptest::DistinctParameters();
    sensor.model.setRam(set);
    // Both QoS levels run against the same broker and sensor; sent is cleared on each pass so that
    // frame i lines up with the i-th live message of this pass's new subscriber.
    for (const int qos : {0, 1}) {
        SCOPED_TRACE(qos);
        sensor.sent.clear();
        // The subscriber is created before the CLI starts so that it sees the first live message
        // and the online status.
        Subscriber sub(broker);
        CliProcess cli({"--tcp", sensor.address(), "publish", "--broker", broker.url(), "--count",
                        "30", "--interval", "0", "--qos", QString::number(qos)});
        ASSERT_TRUE(cli.Finished()) << cli.err.constData();
        EXPECT_EQ(cli.exitCode(), 0) << cli.err.constData();
        EXPECT_TRUE(cli.err.isEmpty()) << cli.err.constData();
        // Stdout is a tab-separated table: a header, then the sensor's identity, 30 frames read
        // and 0 dropped.
        EXPECT_EQ(cli.out,
                  QByteArray("sensor\tframes\tdropped\nVARNEK-SIM_CS-1_V1.0_SN_000001\t30\t0\n"));
        const QString live = QStringLiteral("%1/live").arg(kTopic);
        const QString status = QStringLiteral("%1/status").arg(kTopic);
        // Waiting for offline as the last status, together with all 30 live messages, means the
        // run is over and everything it published has arrived.
        ASSERT_TRUE(WaitUntil([&] {
            return sub.Last(status) == "offline" && sub.On(live).size() == 30;
        })) << sub.On(live).size()
            << " " << sub.Last(status).constData();
        // More frames than may wait for the broker at once: each QoS lets them go again.
        ASSERT_EQ(sensor.sent.size(), 30u);
        for (int i = 0; i < 30; ++i) {
            SCOPED_TRACE(i);
            ExpectFrame(sub.On(live)[i], sensor.sent[static_cast<std::size_t>(i)]);
        }
        // online must appear somewhere in the status history, even though offline came last.
        EXPECT_TRUE(sub.On(status).contains("online"));
        const QJsonObject parameters = Json(sub.Last(QStringLiteral("%1/parameters").arg(kTopic)));
        EXPECT_EQ(parameters["settings"]["POWER"].toInt(), set[sim::Setting::Power]);
        const QJsonArray rows = parameters["rows"].toArray();
        // Fifteen rows, each checked against the five values of the teach row and its group, which
        // the row stores at index 5.
        ASSERT_EQ(rows.size(), 15);
        for (int r = 0; r < 15; ++r) {
            const sim::TeachRow& row = set.rows[static_cast<std::size_t>(r)];
            QJsonArray values;
            for (int c = 0; c < 5; ++c) values.append(row[static_cast<std::size_t>(c)]);
            EXPECT_EQ(QJsonDocument(rows[r]["values"].toArray()).toJson(QJsonDocument::Compact),
                      QJsonDocument(values).toJson(QJsonDocument::Compact));
            EXPECT_EQ(rows[r]["group"].toInt(), row[5]) << r;
        }
    }
}

// The broker killed while frames flow: varnek-cli says so, drops and counts the frames (its
// memory does not grow with them), tries again with growing pauses and, once the broker is
// back, is "online" again with its parameter set; killed itself, the broker's last will says
// "offline".
TEST(CliPublish, ABrokerThatGoesAwayIsTriedAgainWhileFramesAreDroppedAndCounted) {
    // The broker is held by pointer so it can be killed and started again on the same port while
    // the CLI keeps running.
    auto broker = std::make_unique<MqttBroker>();
    ASSERT_TRUE(broker->ok());
    Sensor sensor;
    const QString live = QStringLiteral("%1/live").arg(kTopic);
    const QString status = QStringLiteral("%1/status").arg(kTopic);
    auto sub = std::make_unique<Subscriber>(*broker);
    // Without --count, publish runs until it is signalled, so the process outlives the broker's
    // outage.
    CliProcess cli({"--tcp", sensor.address(), "publish", "--broker", broker->url(), "--interval",
                    "0", "--qos", "1"});
    ASSERT_TRUE(WaitUntil([&] { return sub->On(live).size() >= 5; })) << cli.err.constData();
    EXPECT_EQ(sub->Last(status), "online");

    broker->Kill();
    ASSERT_TRUE(WaitUntil([&] { return cli.err.contains("lost"); })) << cli.err.constData();
    // Measured from the first failed attempt on, so that what a first attempt makes once (its
    // socket's buffers) is not counted; the second comes 2 s later, some 190 frames on.
    ASSERT_TRUE(WaitUntil([&] { return cli.err.count("not reachable") >= 1; }))
        << cli.err.constData();
    // Resident memory is sampled between the first and second failed attempts, while frames are
    // being dropped.
    [[maybe_unused]] const long long before = cli.ResidentKb();
    const std::size_t framesBefore = sensor.sent.size();
    ASSERT_TRUE(WaitUntil([&] { return cli.err.count("not reachable") >= 2; }))
        << cli.err.constData();
    [[maybe_unused]] const long long after = cli.ResidentKb();
    // More than 50 new frames between the two attempts shows that the sensor keeps being read
    // while the broker is away.
    EXPECT_GT(sensor.sent.size() - framesBefore, 50u) << "the sensor was read all along";
#ifndef __SANITIZE_ADDRESS__
    // AddressSanitizer's allocator takes memory on its own terms (about 2 MB over these
    // seconds, without a leak); the bound is the release build's.
    EXPECT_LT(after - before, 32) << before << " kB at the first failed attempt, " << after << " at the second";
#endif
    QStringList lines = QString::fromLocal8Bit(cli.err).split(u'\n', Qt::SkipEmptyParts);
    // Exactly three lines: the loss with a 1 s pause, then two failed attempts whose pauses double
    // to 2 s and then 4 s.
    ASSERT_EQ(lines.size(), 3) << cli.err.constData();
    const QString at = QStringLiteral("varnek-cli: broker 127.0.0.1:%1 ").arg(broker->port);
    EXPECT_EQ(lines[0], at + "lost (the connection was lost); trying again in 1 s, frames are "
                             "dropped meanwhile");
    EXPECT_TRUE(lines[1].startsWith(at + "not reachable (")) << lines[1].toStdString();
    EXPECT_TRUE(lines[1].endsWith("); trying again in 2 s")) << lines[1].toStdString();
    EXPECT_TRUE(lines[2].endsWith("); trying again in 4 s")) << lines[2].toStdString();

    // The old subscriber is destroyed before the restart and a new one is made after it, so the
    // new one connects to the running broker.
    sub.reset();
    broker->Start();
    sub = std::make_unique<Subscriber>(*broker);
    ASSERT_TRUE(WaitUntil([&] { return sub->On(live).size() >= 3; })) << cli.err.constData();
    EXPECT_EQ(sub->Last(status), "online");
    EXPECT_FALSE(sub->Last(QStringLiteral("%1/parameters").arg(kTopic)).isEmpty());
    const QRegularExpressionMatch back =
        QRegularExpression(
            QRegularExpression::escape(at) +
            QStringLiteral("is back; (\\d+) frames were dropped while it was away\n"))
            .match(QString::fromLocal8Bit(cli.err));
    ASSERT_TRUE(back.hasMatch()) << cli.err.constData();
    // More than 50 dropped frames matches the seconds of outage at --interval 0.
    EXPECT_GT(back.captured(1).toLongLong(), 50);

    // SIGKILL gives the process no chance to publish anything itself, so an offline status here
    // can only come from the last will held by the broker.
    cli.Signal(SIGKILL);
    ASSERT_TRUE(WaitUntil([&] { return sub->Last(status) == "offline"; }))
        << "the last will: " << sub->Last(status).constData();
}

// The sensor going away mid-run: status "offline", the failure on the error output, tried
// again; back, it is "online" again and frames flow.
TEST(CliPublish, ASensorThatGoesAwayIsOfflineUntilItAnswersAgain) {
    MqttBroker broker;
    ASSERT_TRUE(broker.ok());
    Sensor sensor;
    // The port is saved before close() so the sensor can listen on the same address again later.
    const quint16 port = sensor.server.port();
    const QString live = QStringLiteral("%1/live").arg(kTopic);
    const QString status = QStringLiteral("%1/status").arg(kTopic);
    Subscriber sub(broker);
    CliProcess cli(
        {"--tcp", sensor.address(), "publish", "--broker", broker.url(), "--interval", "0.05"});
    ASSERT_TRUE(WaitUntil([&] { return sub.On(live).size() >= 3; })) << cli.err.constData();

    sensor.server.close();
    ASSERT_TRUE(WaitUntil([&] { return sub.Last(status) == "offline"; })) << cli.err.constData();
    // The error output must begin with the stop message, naming the sensor's address, the offline
    // status and a 1 s retry pause.
    EXPECT_TRUE(cli.err.startsWith("varnek-cli: stopped after ")) << cli.err.constData();
    EXPECT_TRUE(
        cli.err.contains(QStringLiteral("on 127.0.0.1:%1; status offline, trying again in 1 s")
                             .arg(port)
                             .toLatin1()))
        << cli.err.constData();
    const qsizetype framesBefore = sub.On(live).size();
    // Counting frames from the moment the sensor comes back makes three new frames evidence that
    // the CLI reconnected.
    sensor.listen(port);
    ASSERT_TRUE(WaitUntil([&] { return sub.On(live).size() >= framesBefore + 3; }))
        << cli.err.constData();
    EXPECT_EQ(sub.Last(status), "online");

    // SIGINT is a graceful stop: exit code 0, and the process itself sets the status to offline.
    cli.Signal(SIGINT);
    ASSERT_TRUE(cli.Finished());
    EXPECT_EQ(cli.exitCode(), 0) << cli.err.constData();
    EXPECT_TRUE(WaitUntil([&] { return sub.Last(status) == "offline"; }));
}

// A broker that cannot be reached or refuses the user ends publish with 5 and one line; the
// password shows nowhere, not even in the trace.
TEST(CliPublish, RefusedBrokersEndWithExitFiveAndNeverShowThePassword) {
    const QByteArray password = "pw-of-line4";
    MqttBroker broker(QStringLiteral("line4"), QString::fromLatin1(password));
    ASSERT_TRUE(broker.ok());
    Sensor sensor;
    QTemporaryDir dir;
    const auto auth = [&](const char* name, const QByteArray& content) {
        QFile f(dir.filePath(QLatin1String(name)));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
        return f.fileName();
    };
    // Auth files hold the user on the first line and the password on the second; the right one
    // uses CRLF line endings and still succeeds, so CRLF is accepted.
    const QString right = auth("right", "line4\r\n" + password + "\r\n");
    const QString wrong = auth("wrong", "line4\nnot-" + password + "\n");
    const QString noUser = auth("empty", "\n" + password + "\n");
    // Nothing listens on a free port, so connecting there is refused at once.
    const QString closed = QStringLiteral("mqtt://127.0.0.1:%1").arg(FreePort());
    // A port that accepts the connection but never answers, which is what makes the CLI's 10 s
    // connection limit the cause of failure.
    SwallowingPort swallowing;
    ASSERT_NE(swallowing.port, 0);
    const QString silent = QStringLiteral("mqtt://127.0.0.1:%1").arg(swallowing.port);
    const struct {
        QStringList args;
        int exitCode;
        QString says;
    } cases[] = {
        {{"--broker", broker.url(), "--auth", right, "--count", "2"}, 0, {}},
        {{"--broker", broker.url(), "--auth", wrong, "--trace"},
         5,
         QStringLiteral("broker 127.0.0.1:%1 refused the connection: Connection Refused: not "
                        "authorised.")
             .arg(broker.port)},
        {{"--broker", broker.url()},
         5,
         "refused the connection: Connection Refused: not authorised."},
        {{"--broker", closed},
         5,
         QStringLiteral("cannot reach broker %1: Connection refused").arg(closed.mid(7))},
        // Given up after the connection's 10 s, not the system's two minutes.
        {{"--broker", silent},
         5,
         QStringLiteral("cannot reach broker %1: no answer to the connection within 10 s")
             .arg(silent.mid(7))},
        {{"--broker", broker.url(), "--auth", dir.filePath("missing")},
         4,
         QStringLiteral("%1 cannot be read").arg(dir.filePath("missing"))},
        {{"--broker", broker.url(), "--auth", noUser}, 4, "has no user name on its first line"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        CliProcess cli(QStringList{"--tcp", sensor.address(), "publish", "--interval", "0"} +
                       c.args);
        ASSERT_TRUE(cli.Finished());
        EXPECT_EQ(cli.exitCode(), c.exitCode) << cli.err.constData();
        EXPECT_FALSE(cli.err.contains(password)) << cli.err.constData();
        EXPECT_FALSE(cli.out.contains(password)) << cli.out.constData();
        // Only the successful case has an empty message, and it needs no error-line check.
        if (c.says.isEmpty()) continue;
        const QStringList lines = QString::fromLocal8Bit(cli.err).split(u'\n', Qt::SkipEmptyParts);
        ASSERT_FALSE(lines.isEmpty());
        // Only the last error line is checked, so any trace lines before it do not matter.
        EXPECT_TRUE(lines.last().startsWith(QLatin1String("varnek-cli: ")) &&
                    lines.last().endsWith(c.says))
            << lines.last().toStdString();
    }
}

// Over TLS the broker's certificate is checked against --cafile: the right authority
// publishes, another authority or a broker without TLS is refused with exit status 5.
TEST(CliPublish, OverTlsTheBrokersCertificateIsCheckedAgainstTheCaFile) {
    QTemporaryDir dir;
    const TestCertificates certs(dir.path());
    ASSERT_TRUE(certs.made);
    // The broker is started with the generated certificates, so it serves TLS on tlsPort in
    // addition to its plain port.
    MqttBroker broker({}, {}, &certs);
    ASSERT_TRUE(broker.ok());
    Sensor sensor;
    Subscriber sub(broker);
    const QString tls = QStringLiteral("mqtt://127.0.0.1:%1").arg(broker.tlsPort);
    const struct {
        QString url;
        QString ca;
        int exitCode;
        const char* says;
    } cases[] = {
        {tls, certs.ca, 0, ""},
        {tls, certs.otherCa, 5, "certificate verify failed)"},
        {broker.url(), certs.ca, 5, "A TLS error occurred."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE((c.url + ' ' + c.ca).toStdString());
        sensor.sent.clear();
        CliProcess cli({"--tcp", sensor.address(), "publish", "--broker", c.url, "--cafile", c.ca,
                        "--count", "3", "--interval", "0"});
        ASSERT_TRUE(cli.Finished()) << cli.err.constData();
        EXPECT_EQ(cli.exitCode(), c.exitCode) << cli.err.constData();
        if (c.exitCode != 0) {
            EXPECT_TRUE(cli.err.startsWith(
                QStringLiteral("varnek-cli: cannot reach broker %1: ").arg(c.url.mid(7)).toUtf8()))
                << cli.err.constData();
            EXPECT_TRUE(cli.err.contains(c.says)) << cli.err.constData();
            continue;
        }
        const QString live = QStringLiteral("%1/live").arg(kTopic);
        // Exactly three live messages, as set by --count 3, compared in order with the frames the
        // sensor recorded.
        ASSERT_TRUE(WaitUntil([&] { return sub.On(live).size() == 3; })) << sub.On(live).size();
        for (int i = 0; i < 3; ++i)
            ExpectFrame(sub.On(live)[i], sensor.sent[static_cast<std::size_t>(i)]);
    }
}

// Three sensors, one dead: the two others publish; the dead one is named on the error output
// and its status is "offline"; Ctrl-C ends with 0 and every status "offline".
TEST(CliFleet, PublishGoesOnForTheOthersWhileADeadSensorIsOfflineAndNamed) {
    MqttBroker broker;
    ASSERT_TRUE(broker.ok());
    Sensor oven, press;
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("line4.sensors")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The dead sensor's address is a free port with no listener, so connecting to it fails.
    const QString dead = QStringLiteral("127.0.0.1:%1").arg(FreePort());
    // The list file has one sensor per line: name, transport and address; the dead one sits
    // between the two live ones.
    file.write(QStringLiteral("oven-1 tcp %1\ndead tcp %2\npress.3 tcp %3\n")
                   .arg(oven.address(), dead, press.address())
                   .toLatin1());
    file.close();
    // The subscriber listens under "plant", and each sensor publishes under plant/line4/<name>/.
    Subscriber sub(broker, QStringLiteral("plant"));
    CliProcess cli({"fleet", "publish", file.fileName(), "--broker", broker.url(), "--interval",
                    "0.05", "--topic", "plant/line4"});
    const auto on = [&sub](const char* name, const char* last) {
        return sub.On(
            QStringLiteral("plant/line4/%1/%2").arg(QLatin1String(name), QLatin1String(last)));
    };
    ASSERT_TRUE(WaitUntil([&] {
        return on("oven-1", "live").size() >= 3 && on("press.3", "live").size() >= 3 &&
               on("dead", "status").contains("offline");
    })) << cli.err.constData();
    // The first live message from oven-1 must match the first frame oven recorded, which shows
    // that fleet publish also sends field for field.
    ExpectFrame(on("oven-1", "live").first(), oven.sent.front());
    EXPECT_EQ(on("oven-1", "status").last(), "online");
    EXPECT_EQ(on("press.3", "status").last(), "online");
    EXPECT_TRUE(on("dead", "live").isEmpty());
    EXPECT_TRUE(cli.err.startsWith(
        QStringLiteral("varnek-cli: dead: cannot connect to %1: ").arg(dead).toLatin1()))
        << cli.err.constData();
    // Only the failing sensor is named on the error output.
    EXPECT_FALSE(cli.err.contains("oven-1")) << cli.err.constData();

    cli.Signal(SIGINT);
    ASSERT_TRUE(cli.Finished());
    EXPECT_EQ(cli.exitCode(), 0) << cli.err.constData();
    EXPECT_TRUE(WaitUntil([&] {
        return on("oven-1", "status").last() == "offline" &&
               on("press.3", "status").last() == "offline";
    }));
    // The table lists sensors in the order of the list file; the dead one read and dropped no
    // frames, so its row is "dead\t0\t0".
    const QStringList table = QString::fromLatin1(cli.out).split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(table.size(), 4) << cli.out.constData();
    EXPECT_EQ(table[0], "sensor\tframes\tdropped");
    EXPECT_TRUE(table[1].startsWith("oven-1\t")) << cli.out.constData();
    EXPECT_EQ(table[2], "dead\t0\t0");
    EXPECT_TRUE(table[3].startsWith("press.3\t")) << cli.out.constData();
}

}  // namespace
}  // namespace varnek::clitest
