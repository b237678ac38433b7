// VARNEK-Zodaz V6.4: the desktop front end of the VARNEK colour sensor.
#include <dlfcn.h>

#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "app/App.h"
#include "app/Startup.h"
#include "toolkit/QtPopups.h"

namespace {

// A Qt widget program aborts without a display; say what to do instead.
bool DisplayAvailable() {
    const auto set = [](const char* name) {
        const char* v = std::getenv(name);
        return v != nullptr && *v != '\0';
    };
    return set("QT_QPA_PLATFORM") || set("DISPLAY") || set("WAYLAND_DISPLAY");
}

// Reading the font configuration and its caches takes several milliseconds of CPU, and Qt
// does it on the main thread when the first widget asks for a font. Done beside Qt's own
// start, it is ready by then (fontconfig initialises once, safely from any thread; Qt's
// library brings it, so it is looked up rather than linked).
std::thread StartFontConfiguration() {
    return std::thread([] {
        using Init = int (*)();
        if (const auto init = reinterpret_cast<Init>(dlsym(RTLD_DEFAULT, "FcInit"))) init();
    });
}

}  // namespace

int main(int argc, char** argv) {
    if (!DisplayAvailable()) {
        std::fprintf(stderr,
                     "varnek: no display found (neither DISPLAY nor WAYLAND_DISPLAY is set).\n"
                     "Start it on a desktop, or under a virtual display, for example:\n"
                     "  xvfb-run -a %s\n",
                     argc > 0 ? argv[0] : "varnek");
        return 2;
    }
    std::thread fonts = StartFontConfiguration();
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("varnek"));
    QApplication::setOrganizationName(QStringLiteral("VARNEK"));
    QApplication::setStyle(QStringLiteral("Fusion"));

    varnek::QtPopups popups;
    // The link is opened and a running stream stopped before the panels are built: the
    // sensor's pause after the stop passes meanwhile.
    varnek::App app(popups, varnek::ChooseProjectDir(), varnek::App::LinkStart::BeforePanels);
    // The main window can be closed while the first connection attempt still runs, before
    // the event loop has started; then the loop is not entered at all.
    bool quitting = false;
    QObject::connect(&app, &varnek::App::quitRequested, &application, [&quitting] {
        quitting = true;
        QApplication::quit();
    });
    varnek::StartProgram(app);
    fonts.join();
    const int result = quitting ? 0 : application.exec();
    varnek::Shutdown(app);
    return result;
}
