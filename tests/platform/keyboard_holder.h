#pragma once

#include "platform/keyboard_holder_client.h"
#include "support/task_helpers.h"

#include <QProcess>
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>

namespace mivo::test {

/// Runs xdotool, which sends keys and clicks through the X server (XTest), and checks it worked.
inline void xdotool(const QStringList& arguments) {
    QProcess process;
    process.start(QStringLiteral("xdotool"), arguments);
    ASSERT_TRUE(process.waitForFinished(10000));
    ASSERT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
}

/// Spins the event loop until `done` holds, at most 5 s.
inline bool spinFor(const std::function<bool()>& done) {
    return detail::spinUntil(done, std::chrono::milliseconds(5000));
}

} // namespace mivo::test
