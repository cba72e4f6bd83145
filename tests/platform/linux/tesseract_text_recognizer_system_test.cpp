#include "platform/cancellation_token.h"
#include "platform/linux/tesseract_text_recognizer.h"
#include "platform/sim/simulated_clock.h"
#include "support/task_helpers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QPainter>
#include <QTimer>
#include <csignal>
#include <gtest/gtest.h>
#include <optional>

namespace mivo {
namespace {

/// Printed lines on white paper.
QImage printed(int lines) {
    QImage image(1280, 60 + lines * 40, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(24);
    painter.setFont(font);
    painter.setPen(Qt::black);
    for (int line = 0; line < lines; ++line) {
        painter.drawText(40, 50 + line * 40, QStringLiteral("Line %1 of the quick brown fox").arg(line + 1));
    }
    return image;
}

/// A page of print that takes the engine many seconds.
QImage page() {
    QImage image(4000, 3000, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(28);
    painter.setFont(font);
    painter.setPen(Qt::black);
    for (int line = 0; line < 70; ++line) {
        painter.drawText(
            60, 60 + line * 40,
            QStringLiteral("Line %1 of the quick brown fox jumps over the lazy dog, and on, and on, "
                           "and on across the page")
                .arg(line + 1));
    }
    return image;
}

/// The running recognition helpers among this process's children.
QList<pid_t> runningHelpers() {
    QList<pid_t> helpers;
    for (const QString& task :
         QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile children(QStringLiteral("/proc/self/task/%1/children").arg(task));
        if (!children.open(QIODevice::ReadOnly)) {
            continue;
        }
        for (const QByteArray& child : children.readAll().split(' ')) {
            const pid_t pid = child.trimmed().toInt();
            if (pid > 0 && QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid))
                               .symLinkTarget()
                               .endsWith(QStringLiteral("/mivo_tesseract_helper"))) {
                helpers.append(pid);
            }
        }
    }
    return helpers;
}

bool mapsTesseract() {
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("libtesseract");
}

TEST(TesseractTextRecognizerSystem, RecognisesInAHelperThatEndsOnceIdle) {
    SimulatedClock clock;
    TesseractTextRecognizer recognizer(clock);
    const QStringList lines = test::runTask(recognizer.recognize(printed(3)), 60s);
    EXPECT_EQ(lines, (QStringList{QStringLiteral("Line 1 of the quick brown fox"),
                                  QStringLiteral("Line 2 of the quick brown fox"),
                                  QStringLiteral("Line 3 of the quick brown fox")}));
    // The engine and its libraries live in the helper alone.
    EXPECT_FALSE(mapsTesseract());
    const QList<pid_t> helpers = runningHelpers();
    ASSERT_EQ(helpers.size(), 1);
    EXPECT_TRUE(recognizer.holdsEngine());

    clock.advance(TesseractTextRecognizer::kIdleRelease);
    EXPECT_TRUE(test::detail::spinUntil([&] { return !recognizer.holdsEngine(); }, 10000ms));
    // Ended and reaped: no process is left behind, not even a zombie.
    EXPECT_FALSE(QFileInfo::exists(QStringLiteral("/proc/%1").arg(helpers.front())));
}

TEST(TesseractTextRecognizerSystem, AHelperThatDiesFailsItsRecognitionOnlyAndIsReplaced) {
    SimulatedClock clock;
    TesseractTextRecognizer recognizer(clock);

    // Killed while it works: that recognition fails, with how the helper ended.
    pid_t first = 0;
    QTimer killer;
    QObject::connect(&killer, &QTimer::timeout, [&] {
        if (const QList<pid_t> helpers = runningHelpers(); first == 0 && !helpers.isEmpty()) {
            first = helpers.front();
            ::kill(first, SIGKILL);
        }
    });
    killer.start(5);
    try {
        static_cast<void>(test::runTask(recognizer.recognize(printed(12)), 60s));
        ADD_FAILURE() << "the recognition of the killed helper succeeded";
    } catch (const TextRecognitionFailure& failure) {
        EXPECT_EQ(failure.code(), -5);
        EXPECT_EQ(failure.message(),
                  QStringLiteral("The recognition engine ended without answering (signal 9)."));
    }
    killer.stop();
    ASSERT_NE(first, 0);
    EXPECT_FALSE(recognizer.holdsEngine());
    EXPECT_FALSE(QFileInfo::exists(QStringLiteral("/proc/%1").arg(first)));

    // The next recognition starts another.
    EXPECT_EQ(test::runTask(recognizer.recognize(printed(1)), 60s),
              QStringList{QStringLiteral("Line 1 of the quick brown fox")});

    // Killed while idle: the next recognition notices and starts another.
    const pid_t second = runningHelpers().front();
    ::kill(second, SIGKILL);
    EXPECT_EQ(test::runTask(recognizer.recognize(printed(1)), 60s),
              QStringList{QStringLiteral("Line 1 of the quick brown fox")});
    EXPECT_NE(runningHelpers(), QList<pid_t>{second});
    EXPECT_FALSE(QFileInfo::exists(QStringLiteral("/proc/%1").arg(second)));
}

TEST(TesseractTextRecognizerSystem, TheHelperEndsWithItsRecognizer) {
    SimulatedClock clock;
    std::optional<TesseractTextRecognizer> recognizer(std::in_place, clock);
    static_cast<void>(test::runTask(recognizer->recognize(printed(1)), 60s));
    const QList<pid_t> helpers = runningHelpers();
    ASSERT_EQ(helpers.size(), 1);
    recognizer.reset();
    EXPECT_FALSE(QFileInfo::exists(QStringLiteral("/proc/%1").arg(helpers.front())));
}

// Given up in the middle of a page: the helper is killed at once rather than left to finish the
// page, the recognition ends with the cancellation, and the next one starts a helper again.
TEST(TesseractTextRecognizerSystem, ACancelledRecognitionEndsItsHelperAtOnce) {
    SimulatedClock clock;
    TesseractTextRecognizer recognizer(clock);
    CancellationSource source;
    test::TaskProbe<QStringList> probe(recognizer.recognize(page(), source.token()));
    ASSERT_TRUE(test::detail::spinUntil([] { return !runningHelpers().isEmpty(); }, 60000ms));
    const pid_t helper = runningHelpers().front();

    source.cancel();
    // Far sooner than the page would take.
    ASSERT_TRUE(test::detail::spinUntil([&] { return probe.done(); }, 3000ms));
    EXPECT_TRUE(probe.threw<CancellationError>());
    EXPECT_FALSE(recognizer.holdsEngine());
    EXPECT_FALSE(QFileInfo::exists(QStringLiteral("/proc/%1").arg(helper)));

    EXPECT_EQ(test::runTask(recognizer.recognize(printed(1)), 60s),
              QStringList{QStringLiteral("Line 1 of the quick brown fox")});
}

// The recogniser's end in the middle of a page (Mivo quitting) kills the helper rather than waiting
// for the page: the recognition comes back without its lines.
TEST(TesseractTextRecognizerSystem, TheRecognizersEndGivesUpThePageInHand) {
    SimulatedClock clock;
    std::optional<TesseractTextRecognizer> recognizer(std::in_place, clock);
    test::TaskProbe<QStringList> probe(recognizer->recognize(page()));
    ASSERT_TRUE(test::detail::spinUntil([] { return !runningHelpers().isEmpty(); }, 60000ms));
    const pid_t helper = runningHelpers().front();

    recognizer.reset();
    EXPECT_FALSE(QFileInfo::exists(QStringLiteral("/proc/%1").arg(helper)));
    ASSERT_TRUE(test::detail::spinUntil([&] { return probe.done(); }, 3000ms));
    EXPECT_TRUE(probe.failed());
}

} // namespace
} // namespace mivo
