#include <QApplication>
#include <QCoreApplication>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <memory>

// Every test binary runs inside a Qt application object: engine tests need the event loop,
// ui and system tests a QApplication.
int main(int argc, char** argv) {
    ::testing::InitGoogleMock(&argc, argv);
    const QByteArray tier = qgetenv("MIVO_TEST_TIER");
    std::unique_ptr<QCoreApplication> app;
    if (tier == "ui" || tier == "system") {
        app = std::make_unique<QApplication>(argc, argv);
    } else {
        app = std::make_unique<QCoreApplication>(argc, argv);
    }
    return RUN_ALL_TESTS();
}
