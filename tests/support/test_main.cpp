#include "platform/termination_signals.h"

#include <QApplication>
#include <QCoreApplication>
#include <cstdlib>
#include <cstring>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <memory>

namespace {

bool tierIs(const char* tier) {
    const char* value = std::getenv("MIVO_TEST_TIER");
    return value && std::strcmp(value, tier) == 0;
}

} // namespace

// Read by the address sanitizer at start-up, before main and before the environment can be
// read, so the options are the same for every tier. libspeechd splits speech-dispatcher's list
// of voices (a line each for some 1,800 voices) by searching the reply from its start again for
// every line; the sanitizer's checking strstr measures the whole rest of the reply on each call,
// which keeps the speech engine from starting for many minutes.
extern "C" const char* __asan_default_options() { return "intercept_strstr=0"; }

// Asked by the leak checker at exit, when the environment can be read. Qt, fontconfig and the
// D-Bus library keep caches until exit, which the leak checker of a widget process would call
// leaks.
extern "C" int __lsan_is_turned_off() { return tierIs("ui") || tierIs("system") ? 1 : 0; }

// Caches that Qt and the libraries below it keep until the process exits (libcrypto: the
// random state of each thread that libzip's temporary file names drew from). x265 3.5, which
// libheif encodes HEIC with, keeps one block (about 1 KiB) of every encoder it opened: a fault
// of the library, not of its callers.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig\n"
           "leak:libx265\n"
           "leak:libcrypto\n"
           "leak:libdbus-1\n"
           "leak:QtPrivate::QMetaTypeForType\n"
           "leak:libglib-2.0\n";
}

// Every test binary runs inside a Qt application object: engine tests need the event loop,
// ui and system tests a QApplication. Ui tests draw offscreen; system tests use the display
// the test command provides.
int main(int argc, char** argv) {
    ::testing::InitGoogleMock(&argc, argv);
    // As in the application: a write to a reader that has gone fails instead of ending the run.
    mivo::ignoreBrokenPipeSignals();
    std::unique_ptr<QCoreApplication> app;
    if (tierIs("ui")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    if (tierIs("ui") || tierIs("system")) {
        app = std::make_unique<QApplication>(argc, argv);
    } else {
        app = std::make_unique<QCoreApplication>(argc, argv);
    }
    return RUN_ALL_TESTS();
}
