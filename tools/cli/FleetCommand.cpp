/*
 * Reads the sensors file, then for each listed sensor reads its parameter set and either saves it
 * to DIR/<name>.ini (backup) or compares it with that file, with all sensors running at once on
 * one event loop. Fleet keeps one Member per sensor and moves it through Start, Opened, Got and
 * Finish as link callbacks arrive. Finish counts down left_ and quits the loop when it reaches
 * zero. RunFleet then prints the differences, one error line per failed sensor and a table of
 * name, result and seconds, and returns the gravest status.
 */
#include "tools/cli/FleetCommand.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <memory>

#include "core/AsyncExchange.h"
#include "core/AsyncParameterGet.h"
#include "core/ConfigFiles.h"
#include "core/FileNames.h"
#include "core/ParameterTransfer.h"
#include "tools/cli/CliPaths.h"
#include "tools/cli/LinkFailure.h"
#include "tools/cli/LinkTarget.h"
#include "tools/cli/ParameterDiff.h"
#include "tools/cli/SensorsFile.h"

namespace varnek::cli {
namespace {

// One sensor of the line: its link, its records and how its turn ended.
struct Member {
    FleetSensor sensor;
    QString file;    // DIR/<name>.ini
    QString target;  // the line as messages name it
    LinkSettings settings;
    ComPortMap portMap;
    LinkRecords records;
    LinkRecords reference;  // diff: the file's set
    FailureNotes notes;
    QString wrongAnswer;
    // Created only once the file check has passed, so a sensor that fails on its file has no link
    // to close.
    std::unique_ptr<AsyncExchange> link;
    std::unique_ptr<AsyncParameterGet> get;
    QElapsedTimer clock;
    double seconds = 0;
    bool done = false;
    int status = kExitOk;
    QString result;  // the table's word: "ok", "differs" or the failure
    QString error;   // the failure as the error output tells it, without the program's name
    QStringList differences;
};

// Members are held by unique_ptr so that their addresses stay fixed for the callbacks that capture
// &m, even while members_ grows.
class Fleet {
public:
    Fleet(const Options& o, const ConfigLocation& location, std::vector<FleetSensor> sensors)
        : options_(o) {
        ComPortMap portMap;
        // The COM-port map is loaded once from the shared configuration and copied into each
        // member.
        portMap.Load(location.Shared(files::kComPorts).path);
        for (FleetSensor& s : sensors) {
            auto m = std::make_unique<Member>();
            m->sensor = std::move(s);
            m->file = QDir(o.fleet.dir).filePath(m->sensor.name + QStringLiteral(".ini"));
            m->portMap = portMap;
            ApplyLinkOptions(m->sensor.link, m->settings, m->portMap);
            m->target = LinkTargetText(m->settings, m->portMap);
            InitWorkingWords(m->records);
            members_.push_back(std::move(m));
        }
    }

    // Starts every sensor, then handles events until the last one has ended.
    void Run() {
        for (auto& m : members_) Start(*m);
        // exec is entered only while some sensor is still pending. If every sensor failed on its
        // file, Finish has already called quit, and quit before exec would not end a later exec.
        if (left_ > 0) loop_.exec();
    }

    const std::vector<std::unique_ptr<Member>>& members() const { return members_; }

private:
    bool backup() const { return options_.fleet.action == FleetAction::Backup; }

    void Start(Member& m) {
        m.clock.start();
        // Counted before the file checks, so the Finish that FailFile calls balances it.
        ++left_;
        // The file first, as get and diff check it: a file that cannot be written or read
        // leaves the sensor unasked.
        if (backup() && !Writable(m.file)) {
            FailFile(m, QStringLiteral("%1 cannot be written").arg(Shown(m.file)));
            return;
        }
        if (!backup()) {
            const ParameterFileResult file = ReadParameterFile(m.file);
            if (!file.ok) {
                FailFile(m, QStringLiteral("%1 was not compared because %2")
                                .arg(Shown(m.file), file.error));
                return;
            }
            InitWorkingWords(m.reference);
            // The file's words are laid over the default working words, so the comparison covers
            // the same set the sensor returns.
            TakeParameterWords(m.reference, file.words);
        }
        m.link = std::make_unique<AsyncExchange>(m.records);
        m.link->SetTraceSink(&m.notes);
        m.get = std::make_unique<AsyncParameterGet>(m.records, *m.link);
        // Opening is asynchronous; Opened continues the member's turn when the link reports back.
        m.link->Open(m.settings, m.portMap.DevicePath(m.settings.ComPort),
                     [this, &m](bool open) { Opened(m, open); });
    }

    void Opened(Member& m, bool open) {
        if (!open) {
            Finish(m, kExitLink, OpenFailureText(*m.link, m.target));
            return;
        }
        // As get: a triggered stream that a recording left running is switched off first.
        m.link->StopStreamThen([this, &m] {
            m.get->Start(
                [&m](const LinkRecords& r) {
                    // Kept so that Got can name the rejected answer; an empty text means the
                    // answer was accepted.
                    m.wrongAnswer = WrongGetAnswer(r);
                    return m.wrongAnswer.isEmpty();
                },
                [this, &m](bool ok) { Got(m, ok); });
        });
    }

    void Got(Member& m, bool ok) {
        if (!ok) {
            // The server's closing is named only when the transport saw it; otherwise the trace
            // notes and the last sent frame explain the failure.
            const QString why = LinkFailureText(
                m.notes, m.records.TxFrame, m.wrongAnswer,
                m.link->ServerClosed ? QStringLiteral("Server has closed connection!") : QString());
            const QString what = backup() ? QStringLiteral("%1 was not written").arg(Shown(m.file))
                                          : QStringLiteral("the sensor could not be read");
            Finish(m, kExitLink, QStringLiteral("%1 on %2").arg(why, m.target), what);
            return;
        }
        if (backup()) {
            if (!SaveParameterSet(m.records, m.file)) {
                FailFile(m, QStringLiteral("%1 cannot be written").arg(Shown(m.file)));
                return;
            }
            Finish(m, kExitOk, QStringLiteral("ok"));
            return;
        }
        // Each line names one differing parameter; an empty list means the sensor matches the
        // file.
        m.differences = ParameterDifferences(m.records, m.reference);
        Finish(m, m.differences.isEmpty() ? kExitOk : kExitDifferent,
               m.differences.isEmpty() ? QStringLiteral("ok") : QStringLiteral("differs"));
    }

    void FailFile(Member& m, const QString& why) { Finish(m, kExitFile, why); }

    // `what` (when given) is what the failure cost, put before the failure on the error output.
    void Finish(Member& m, int status, const QString& result, const QString& what = {}) {
        // For example, 1 534 000 000 ns gives 1.534, which the table prints as 1.53.
        m.seconds = static_cast<double>(m.clock.nsecsElapsed()) / 1e9;
        m.status = status;
        m.result = result;
        // A difference is a result, not a failure, so it gives no error line.
        if (status != kExitOk && status != kExitDifferent)
            m.error = what.isEmpty() ? result : QStringLiteral("%1: %2").arg(what, result);
        m.done = true;
        // The link is closed in the next pass, not from within its own callback.
        if (m.link) QTimer::singleShot(0, m.link.get(), [&m] { m.link->Close(); });
        if (--left_ == 0) loop_.quit();
    }

    const Options& options_;
    std::vector<std::unique_ptr<Member>> members_;
    QEventLoop loop_;
    int left_ = 0;
};

}  // namespace

int RunFleet(const Options& o, const ConfigLocation& location, std::FILE* out, std::FILE* err,
             QString* error) {
    SensorsFileResult file = ReadSensorsFile(o.file);
    if (file.status != kExitOk) {
        *error = file.error;
        return file.status;
    }
    Fleet fleet(o, location, std::move(file.sensors));
    fleet.Run();

    bool linkFailed = false, fileFailed = false, differs = false;
    for (const auto& m : fleet.members()) {
        // Difference lines come first, each prefixed by its sensor's name, then the table.
        for (const QString& line : m->differences)
            std::fprintf(out, "%s: %s\n", qPrintable(m->sensor.name), qPrintable(line));
        linkFailed |= m->status == kExitLink;
        fileFailed |= m->status == kExitFile;
        differs |= m->status == kExitDifferent;
        if (!m->error.isEmpty())
            std::fprintf(err, "varnek-cli: %s: %s\n", qPrintable(m->sensor.name),
                         qPrintable(m->error));
    }
    std::fprintf(out, "sensor\tresult\tseconds\n");
    for (const auto& m : fleet.members())
        std::fprintf(out, "%s\t%s\t%.2f\n", qPrintable(m->sensor.name), qPrintable(m->result),
                     m->seconds);
    std::fflush(out);
    std::fflush(err);
    // A link failure outranks a file failure, which outranks a difference. For example, one
    // unreachable sensor plus one differing sensor returns kExitLink (3).
    return linkFailed ? kExitLink : fileFailed ? kExitFile : differs ? kExitDifferent : kExitOk;
}

}  // namespace varnek::cli
