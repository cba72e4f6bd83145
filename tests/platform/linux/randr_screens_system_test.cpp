#include "platform/linux/randr_screens.h"
#include "support/task_helpers.h"

#include <QProcess>
#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace mivo {
namespace {

bool xrandr(const QStringList& arguments) {
    QProcess process;
    process.start(QStringLiteral("xrandr"), arguments);
    return process.waitForFinished(10'000) && process.exitStatus() == QProcess::NormalExit &&
           process.exitCode() == 0;
}

bool lists(const RandrScreens& screens, const QString& id) {
    const auto list = screens.screens();
    return list && std::any_of(list->begin(), list->end(), [&](const ScreenInfo& s) { return s.id == id; });
}

TEST(RandrScreensSystem, ListsTheDisplaysMonitorsAndFollowsChanges) {
    RandrScreens screens;
    int changes = 0;
    QObject::connect(&screens, &Screens::changed, [&] { ++changes; });
    test::detail::spinUntil([&] { return screens.screens().has_value(); }, 5s);
    ASSERT_TRUE(screens.screens().has_value());
    const QList<ScreenInfo> initial = *screens.screens();
    ASSERT_FALSE(initial.isEmpty());
    EXPECT_TRUE(initial.first().primary) << "the only or first monitor is the primary one";
    EXPECT_EQ(std::count_if(initial.begin(), initial.end(), [](const ScreenInfo& s) { return s.primary; }),
              1);
    EXPECT_FALSE(initial.first().id.isEmpty());
    EXPECT_GT(initial.first().geometry.width(), 0);

    // A monitor the user defines has the name it was given.
    const int before = changes;
    ASSERT_TRUE(xrandr({QStringLiteral("--setmonitor"), QStringLiteral("MIVO-TEST"),
                        QStringLiteral("400/100x300/80+0+0"), QStringLiteral("none")}));
    test::detail::spinUntil([&] { return lists(screens, QStringLiteral("MIVO-TEST")); }, 5s);
    EXPECT_TRUE(lists(screens, QStringLiteral("MIVO-TEST")));
    EXPECT_GT(changes, before);
    const auto added = *screens.screens();
    const auto mine =
        std::find_if(added.begin(), added.end(), [](const ScreenInfo& s) { return s.id == u"MIVO-TEST"; });
    ASSERT_NE(mine, added.end());
    EXPECT_EQ(mine->geometry, QRect(0, 0, 400, 300));

    ASSERT_TRUE(xrandr({QStringLiteral("--delmonitor"), QStringLiteral("MIVO-TEST")}));
    test::detail::spinUntil([&] { return !lists(screens, QStringLiteral("MIVO-TEST")); }, 5s);
    EXPECT_EQ(*screens.screens(), initial);
}

} // namespace
} // namespace mivo
