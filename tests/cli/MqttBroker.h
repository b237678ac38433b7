// The MQTT side of the publish tests, with the real programs: a mosquitto broker on a free
// loopback port (stopped when the object goes, also when a test fails), a mosquitto_sub that
// collects what the broker hands out, and varnek-cli running beside the test's event loop.
#pragma once

#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <memory>
#include <vector>

#include "CliTestSupport.h"

namespace varnek::clitest {

// Handles events until `done` holds or `ms` have passed; returns `done`.
inline bool WaitUntil(const std::function<bool()>& done, int ms = 20000) {
    return QTest::qWaitFor(done, ms);
}

// A program of the mosquitto packages, or empty.
inline QString MosquittoProgram(const QString& name) {
    QString found = QStandardPaths::findExecutable(name);
    if (found.isEmpty())
        found = QStandardPaths::findExecutable(name, {"/usr/sbin", "/usr/local/sbin", "/usr/bin"});
    return found;
}

// `n` distinct ports on which nobody listens now: every probe stays open until all are chosen,
// so the system cannot hand out one port twice.
inline std::vector<int> FreePorts(int n) {
    std::vector<std::unique_ptr<QTcpServer>> probes;
    std::vector<int> ports;
    for (int i = 0; i < n; ++i) {
        probes.push_back(std::make_unique<QTcpServer>());
        probes.back()->listen(QHostAddress::LocalHost, 0);
        ports.push_back(probes.back()->serverPort());
    }
    return ports;
}

// A port on which nobody listens now.
inline int FreePort() { return FreePorts(1).front(); }

// A loopback port whose host never answers a new connection: it listens with no room for a
// waiting connection, that room is taken, and the system drops every further connection request
// unanswered, as a host behind a firewall that swallows packets does.
class SwallowingPort {
public:
    SwallowingPort() {
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        if (::bind(listener_, reinterpret_cast<sockaddr*>(&a), len) != 0 ||
            ::listen(listener_, 0) != 0 ||
            ::getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &len) != 0)
            return;
        port = ntohs(a.sin_port);
        for (int& f : fillers_) {
            f = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
            ::connect(f, reinterpret_cast<sockaddr*>(&a), sizeof a);
        }
    }
    ~SwallowingPort() {
        for (int f : fillers_) ::close(f);
        ::close(listener_);
    }
    SwallowingPort(const SwallowingPort&) = delete;
    SwallowingPort& operator=(const SwallowingPort&) = delete;

    int port = 0;

private:
    int listener_ = -1;
    int fillers_[2] = {-1, -1};
};

// A certificate authority of the test's own and a broker certificate it signed for 127.0.0.1,
// plus a second authority that signed nothing of the broker's, made with the openssl program.
struct TestCertificates {
    explicit TestCertificates(const QString& dir)
        : ca(dir + "/ca.pem"), cert(dir + "/broker.pem"), key(dir + "/broker.key"),
          otherCa(dir + "/other-ca.pem") {
        const QString ext = dir + "/broker.ext";
        QFile f(ext);
        made = f.open(QIODevice::WriteOnly) && f.write("subjectAltName=IP:127.0.0.1\n") > 0;
        f.close();
        const QStringList ec{"-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
                             "-nodes"};
        const auto openssl = [this](const QStringList& args) {
            QProcess p;
            p.setProcessChannelMode(QProcess::MergedChannels);
            p.start(QStringLiteral("openssl"), args);
            made = made && p.waitForFinished(30000) && p.exitStatus() == QProcess::NormalExit &&
                   p.exitCode() == 0;
            EXPECT_TRUE(made) << "openssl " << args.join(' ').toStdString() << ": "
                              << p.readAll().constData() << " (run scripts/deps.sh)";
        };
        openssl(QStringList{"req", "-x509"} + ec +
                QStringList{"-keyout", dir + "/ca.key", "-out", ca, "-days", "2", "-subj",
                            "/CN=varnek test CA"});
        openssl(QStringList{"req"} + ec +
                QStringList{"-keyout", key, "-out", dir + "/broker.csr", "-subj", "/CN=127.0.0.1"});
        openssl({"x509", "-req", "-in", dir + "/broker.csr", "-CA", ca, "-CAkey", dir + "/ca.key",
                 "-CAcreateserial", "-out", cert, "-days", "2", "-extfile", ext});
        openssl(QStringList{"req", "-x509"} + ec +
                QStringList{"-keyout", dir + "/other-ca.key", "-out", otherCa, "-days", "2",
                            "-subj", "/CN=another CA"});
    }
    QString ca, cert, key, otherCa;
    bool made = false;
};

class MqttBroker {
public:
    // Anonymous clients are let in unless `user` is given; then only `user` with `password`.
    // With `tls`, a second listener on tlsPort speaks TLS with the broker certificate.
    explicit MqttBroker(const QString& user = {}, const QString& password = {},
                        const TestCertificates* tls = nullptr) {
        program_ = MosquittoProgram(QStringLiteral("mosquitto"));
        if (program_.isEmpty()) {
            ADD_FAILURE() << "the mosquitto broker is missing: run scripts/deps.sh";
            return;
        }
        // Started as root, mosquitto would become the user "mosquitto", who cannot read this
        // test's private directory; as anyone else the line has no effect.
        QByteArray common = "user root\n";
        if (user.isEmpty()) {
            common += "allow_anonymous true\n";
        } else {
            const QString passwords = dir_.filePath(QStringLiteral("passwords"));
            const int made = QProcess::execute(MosquittoProgram(QStringLiteral("mosquitto_passwd")),
                                               {"-b", "-c", passwords, user, password});
            EXPECT_EQ(made, 0) << "mosquitto_passwd failed: run scripts/deps.sh";
            common += "allow_anonymous false\npassword_file " + passwords.toLocal8Bit() + "\n";
        }
        // A free port can be taken by another test between the probe and the broker's bind:
        // then the broker stops at once, and it is tried again on new ports.
        QByteArray log;
        for (int attempt = 0; attempt < 5; ++attempt) {
            const std::vector<int> ports = FreePorts(tls != nullptr ? 2 : 1);
            port = ports[0];
            tlsPort = tls != nullptr ? ports[1] : 0;
            QByteArray config = QStringLiteral("listener %1 127.0.0.1\n").arg(port).toLatin1();
            if (tls != nullptr)
                config +=
                    QStringLiteral("listener %1 127.0.0.1\ncafile %2\ncertfile %3\nkeyfile %4\n")
                        .arg(tlsPort)
                        .arg(tls->ca, tls->cert, tls->key)
                        .toLocal8Bit();
            QFile file(dir_.filePath(QStringLiteral("mosquitto.conf")));
            EXPECT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(config + common);
            file.close();
            if (Launch(&log)) return;
            if (!log.contains("Address already in use")) break;
        }
        ADD_FAILURE() << "mosquitto did not start: " << log.constData();
    }
    ~MqttBroker() { Kill(); }
    MqttBroker(const MqttBroker&) = delete;
    MqttBroker& operator=(const MqttBroker&) = delete;

    bool ok() const { return !program_.isEmpty(); }
    QString url() const { return QStringLiteral("mqtt://127.0.0.1:%1").arg(port); }

    // Starts it again on the same ports and waits until it says it runs.
    void Start() {
        if (!ok()) return;
        QByteArray log;
        EXPECT_TRUE(Launch(&log)) << log.constData();
    }
    // Kills it at once (no goodbye to its clients).
    void Kill() {
        if (!process_) return;
        process_->kill();
        process_->waitForFinished(5000);
        process_.reset();
    }

    int port = 0;
    int tlsPort = 0;  // 0: no TLS listener

private:
    // Starts the program with the written configuration; true once it says it runs.
    bool Launch(QByteArray* log) {
        process_ = std::make_unique<QProcess>();
        process_->setProcessChannelMode(QProcess::MergedChannels);
        process_->start(program_, {"-c", dir_.filePath(QStringLiteral("mosquitto.conf"))});
        log->clear();
        const bool said = WaitUntil([&] {
            *log += process_->readAll();
            return log->contains(" running") || process_->state() == QProcess::NotRunning;
        });
        return said && process_->state() == QProcess::Running;
    }

    QTemporaryDir dir_;
    QString program_;
    std::unique_ptr<QProcess> process_;
};

// mosquitto_sub on everything under `root`, as "topic payload" lines.
class Subscriber {
public:
    explicit Subscriber(const MqttBroker& broker, const QString& root = QStringLiteral("varnek"))
        : root_(root.toUtf8() + '/') {
        // Line-buffered, so that its debug lines (-d) come as they are written.
        process_.start(
            QStringLiteral("stdbuf"),
            {"-oL", MosquittoProgram(QStringLiteral("mosquitto_sub")), "-h", "127.0.0.1", "-p",
             QString::number(broker.port), "-t", root + "/#", "-v", "-q", "1", "-d"});
        QObject::connect(&process_, &QProcess::readyReadStandardOutput, [this] { Take(); });
        // Subscribed once the broker acknowledged it (-d tells).
        EXPECT_TRUE(WaitUntil([this] { return debug_.contains("SUBACK"); })) << debug_.constData();
    }
    ~Subscriber() {
        process_.kill();
        process_.waitForFinished(5000);
    }

    // The payloads on `topic`, in arrival order.
    QList<QByteArray> On(const QString& topic) const {
        QList<QByteArray> out;
        const QByteArray prefix = topic.toUtf8() + ' ';
        for (const QByteArray& line : lines_)
            if (line.startsWith(prefix)) out << line.mid(prefix.size());
        return out;
    }
    QByteArray Last(const QString& topic) const {
        const QList<QByteArray> all = On(topic);
        return all.isEmpty() ? QByteArray() : all.last();
    }

private:
    void Take() {
        buffer_ += process_.readAllStandardOutput();
        for (qsizetype end; (end = buffer_.indexOf('\n')) >= 0; buffer_.remove(0, end + 1)) {
            const QByteArray line = buffer_.left(end);
            if (line.startsWith(root_))
                lines_ << line;
            else
                debug_ += line + '\n';
        }
    }

    QByteArray root_;
    QProcess process_;
    QByteArray buffer_;
    QByteArray debug_;
    QList<QByteArray> lines_;
};

// varnek-cli running while the test handles events.
class CliProcess {
public:
    explicit CliProcess(const QStringList& args) {
        QObject::connect(&process_, &QProcess::readyReadStandardOutput,
                         [this] { out += process_.readAllStandardOutput(); });
        QObject::connect(&process_, &QProcess::readyReadStandardError,
                         [this] { err += process_.readAllStandardError(); });
        // Under AddressSanitizer freed memory is held back for a while; without that the
        // resident size shows what the program keeps.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        const QString asan = env.value(QStringLiteral("ASAN_OPTIONS"));
        env.insert(QStringLiteral("ASAN_OPTIONS"),
                   (asan.isEmpty() ? QString() : asan + u':') + QStringLiteral("quarantine_size_mb=0"));
        process_.setProcessEnvironment(env);
        process_.start(kCliProgram, args);
    }
    ~CliProcess() {
        process_.kill();
        process_.waitForFinished(5000);
    }
    void Signal(int signal) { ::kill(static_cast<pid_t>(process_.processId()), signal); }
    // Waits for the end; true when it exited by itself in time.
    bool Finished(int ms = 20000) {
        WaitUntil([this] { return process_.state() == QProcess::NotRunning; }, ms);
        out += process_.readAllStandardOutput();
        err += process_.readAllStandardError();
        return process_.state() == QProcess::NotRunning &&
               process_.exitStatus() == QProcess::NormalExit;
    }
    int exitCode() const { return process_.exitCode(); }
    // Resident memory in kB, from /proc.
    long long ResidentKb() const {
        QFile status(QStringLiteral("/proc/%1/status").arg(process_.processId()));
        if (!status.open(QIODevice::ReadOnly)) return -1;
        for (const QByteArray& line : status.readAll().split('\n'))
            if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ')[0].toLongLong();
        return -1;
    }

    QByteArray out;
    QByteArray err;

private:
    QProcess process_;
};

}  // namespace varnek::clitest
