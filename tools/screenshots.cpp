// varnek-screenshots: pictures of the program in live mode for the documentation. It starts the
// program against a simulated sensor in this process (TCP loopback, with the noise and slow
// drift varnek-sim has by default), presses Go, lets the frames run and saves the windows as
// they are on the screen (QWidget::grab), while the loop is still running:
//   live-rgb.png     the main window, SOURCE 0 (RGB), calculation mode "X/Y INT"
//   live-view3.png   the main window, SOURCE 3, calculation mode "X/Y/INT" (the taught rows
//                    of the sensor's teach table show as circles)
//   sides-view.png   the 3 SIDES VIEW window in that mode
//   history-week.png the RECORD HISTORY window on a generated week-long record file (a line
//                    every 2 s, slow drift, C-No changes, four hours without lines), the
//                    afternoon of the third day selected
// Run it on an X server so that fonts render as on a desktop:
//   xvfb-run -a -s "-screen 0 1920x1080x24" build/release/tools/varnek-screenshots --out docs
#include <QApplication>
#include <QDateTime>
#include <QCommandLineParser>
#include <QDir>
#include <QFile>
#include <QPixmap>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>

#include "app/App.h"
#include "app/MainPanel.h"
#include "app/Startup.h"
#include "app/acquisition/Acquisition.h"
#include "app/display/DataPanel.h"
#include "app/display/SidesViewPanel.h"
#include "app/history/HistoryWindow.h"
#include "app/settings/SettingsPanel.h"
#include "core/Events.h"
#include "core/Popups.h"
#include "sim/SensorModel.h"
#include "sim/TcpSensorServer.h"
#include "toolkit/HistoryPlot.h"
#include "toolkit/ValueRing.h"

namespace {

using namespace varnek;

// varnek-sim's defaults: displays that move, a colour that now and then leaves its tolerance.
constexpr int kNoise = 5;
constexpr int kDriftAmplitude = 70;
constexpr double kDriftPeriodS = 30.0;

// Runs `action` from the loop's pause after the n-th shown frame, as an operator's click
// between two frames arrives.
class FrameHook : public LiveFrameProbe {
public:
    void FrameShown(double) override {
        if (++frames == at && action) QTimer::singleShot(0, [this] { action(); });
    }
    int frames = 0;
    int at = -1;
    std::function<void()> action;
};

bool Save(QWidget* window, const QString& path) {
    // Queued replots of the last frame first, so that the graphs show it.
    QCoreApplication::sendPostedEvents();
    const bool ok = window->grab().save(path, "PNG");
    std::printf("%s %s (%dx%d)\n", ok ? "saved" : "FAILED to save", qPrintable(path),
                window->width(), window->height());
    return ok;
}

// A week of recording from Monday 2024-03-04 00:00: one line every 2 s; the colour drifts
// with the day and a little noise, C-No changes with it; on Wednesday nothing was recorded
// from 10:00 to 14:00. Returns the file's path, empty when it could not be written.
QString WriteRecordedWeek(const QDir& dir) {
    const QString path = dir.filePath(QStringLiteral("RecordWeek.dat"));
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly)) return {};
    f.write("DATE\tTIME\tRED\tGREEN\tBLUE\tX s\tY i\tINT M\tCOLOR\tdelta C\tTEMP\t\r\n");
    const QDateTime start(QDate(2024, 3, 4), QTime(0, 0), Qt::UTC);
    constexpr int kWeek = 7 * 86400, kStep = 2;
    constexpr int kGapFrom = 2 * 86400 + 10 * 3600, kGapTo = 2 * 86400 + 14 * 3600;
    constexpr double kPi = 3.14159265358979;
    std::uint32_t noise = 12345;
    const auto jitter = [&noise] {
        noise = noise * 1664525u + 1013904223u;
        return int(noise >> 28) - 8;  // -8..7
    };
    QByteArray chunk;
    for (int t = 0; t < kWeek; t += kStep) {
        if (t >= kGapFrom && t < kGapTo) continue;
        const double day = 2 * kPi * t / 86400.0, week = 2 * kPi * t / double(kWeek);
        const int red = int(1800 + 500 * std::sin(day) + 200 * std::sin(week)) + jitter();
        const int green = int(2400 + 300 * std::sin(day + 1.0)) + jitter();
        const int blue = int(1200 + 250 * std::sin(day + 2.2) - 150 * std::sin(week)) + jitter();
        const int sum = red + green + blue;
        const int colourNo = 1 + int(std::floor((std::sin(day) + 1) * 1.99)) % 4;
        chunk += start.addSecs(t).toString(QStringLiteral("MM-dd-yyyy\tHH:mm:ss")).toLatin1() +
                 QStringLiteral("\t%1\t%2\t%3\t%4\t%5\t%6\t%7\t%8\t%9\r\n")
                     .arg(red)
                     .arg(green)
                     .arg(blue)
                     .arg(red * 10000 / sum)
                     .arg(green * 10000 / sum)
                     .arg(sum / 3)
                     .arg(colourNo)
                     .arg(int(40 * std::sin(day * 3)) + jitter())
                     .arg(int(31 + 4 * std::sin(day - 0.5)))
                     .toLatin1();
        if (chunk.size() > (1 << 20)) f.write(std::exchange(chunk, {}));
    }
    f.write(chunk);
    return f.error() == QFileDevice::NoError ? path : QString();
}

}  // namespace

int main(int argc, char** argv) {
    QApplication qapp(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("varnek-screenshots"));
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Saves pictures of the program in live mode against a simulated sensor."));
    parser.addHelpOption();
    const QCommandLineOption outOpt(QStringLiteral("out"),
                                    QStringLiteral("Directory for the pictures (default: docs)."),
                                    QStringLiteral("dir"), QStringLiteral("docs"));
    const QCommandLineOption framesOpt(QStringLiteral("frames"),
                                       QStringLiteral("Frames before each picture (default 150)."),
                                       QStringLiteral("n"), QStringLiteral("150"));
    parser.addOptions({outOpt, framesOpt});
    parser.process(qapp);
    const QDir out(parser.value(outOpt));
    const int frames = std::max(1, parser.value(framesOpt).toInt());
    if (!QDir().mkpath(out.path())) {
        std::fprintf(stderr, "varnek-screenshots: cannot create %s\n", qPrintable(out.path()));
        return 1;
    }
    if (QGuiApplication::platformName() == QLatin1String("offscreen"))
        std::fprintf(
            stderr,
            "varnek-screenshots: note: offscreen platform; fonts may differ from a desktop's\n");

    sim::SensorModel model;
    model.setNoise(kNoise);
    model.setDrift(kDriftAmplitude, kDriftPeriodS);
    sim::TcpSensorServer server(model);
    if (!server.listen()) {
        std::fprintf(stderr, "varnek-screenshots: simulated sensor: %s\n",
                     qPrintable(server.errorString()));
        return 1;
    }

    QTemporaryDir dir;
    QFile settings(QDir(dir.path()).filePath(QStringLiteral("ComSettings.cfg")));
    if (!dir.isValid() || !settings.open(QIODevice::WriteOnly)) {
        std::fprintf(stderr, "varnek-screenshots: no temporary program directory\n");
        return 1;
    }
    settings.write("1\r\n1\r\n1\r\n127.0.0.1\r\n" + QByteArray::number(server.port()) + "\r\n");
    settings.close();

    ScriptedPopups popups;
    App app(popups, dir.path());
    FrameHook hook;
    app.live.probe = &hook;
    StartProgram(app);
    if (app.link.LinkOk() != 1) {
        std::fprintf(stderr, "varnek-screenshots: the program did not connect (status \"%s\")\n",
                     qPrintable(app.transport.LinkStatus));
        return 1;
    }
    app.P3SIDESVIEW->move(app.MAINP->frameGeometry().right() + 8, 0);

    bool ok = true;
    // Runs the loop for `frames` frames; `pictures` is taken from the pause after the last.
    const auto live = [&](const std::function<void()>& pictures) {
        hook.frames = 0;
        hook.at = frames;
        hook.action = [&] {
            pictures();
            app.MAINP->buttonStop->click();
        };
        app.MAINP->buttonGo->click();  // returns when the loop has ended
        if (hook.frames < frames) {
            std::fprintf(
                stderr, "varnek-screenshots: the live loop ended after %d frames (status \"%s\")\n",
                hook.frames, qPrintable(app.transport.LinkStatus));
            ok = false;
        }
    };
    const auto select = [&](ValueRing* ring, Word value) {
        ring->SetValue(value);
        emit ring->committed();
        DelayWithEvents(0.2);
    };

    select(app.DATAP->selectSource, 0);
    live([&] { ok = Save(app.MAINP.get(), out.filePath(QStringLiteral("live-rgb.png"))) && ok; });

    select(app.PARAP->calcmode, 2);  // "X/Y/INT": the teach table converts, the side views open
    select(app.DATAP->selectSource, 3);
    live([&] {
        ok = Save(app.MAINP.get(), out.filePath(QStringLiteral("live-view3.png"))) && ok;
        ok = Save(app.P3SIDESVIEW.get(), out.filePath(QStringLiteral("sides-view.png"))) && ok;
    });

    app.live.probe = nullptr;

    const QString week = WriteRecordedWeek(QDir(dir.path()));
    if (week.isEmpty()) {
        std::fprintf(stderr, "varnek-screenshots: the week's record file could not be written\n");
        ok = false;
    } else {
        HistoryWindow& history = TheHistoryWindow(app);
        history.resize(1280, 860);
        history.Open(week);
        const double wednesday = QDateTime(QDate(2024, 3, 6), QTime(0, 0), Qt::UTC).toSecsSinceEpoch();
        history.plot->SetSelection(wednesday + 14 * 3600, wednesday + 20 * 3600);
        emit history.plot->rangeSelected(wednesday + 14 * 3600, wednesday + 20 * 3600);
        DelayWithEvents(0.3);
        ok = Save(&history, out.filePath(QStringLiteral("history-week.png"))) && ok;
        history.close();
    }
    Shutdown(app);
    return ok ? 0 : 1;
}
