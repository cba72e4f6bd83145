#include "platform/linux/xdg_url_opener.h"
#include "platform/sim/simulated_clock.h"
#include "support/task_helpers.h"

#include <gtest/gtest.h>
#include <optional>

namespace mivo {
namespace {

using namespace std::chrono_literals;

TEST(XdgURLOpenerSystem, AnswersByTheOpenersExitAndCountsSilenceAsOpened) {
    struct Case {
        const char* what;
        QStringList command;
        bool opened;
    };
    const Case cases[] = {
        {"a program took the link", {"sh", "-c", "exit 0", "sh"}, true},
        {"no program took it", {"sh", "-c", "echo 'no method available' >&2; exit 3", "sh"}, false},
        {"no opener installed", {"/nonexistent/xdg-open"}, false},
    };
    for (const Case& c : cases) {
        SimulatedClock clock;
        XdgURLOpener opener(clock, c.command);
        std::optional<bool> answer;
        int answers = 0;
        opener.open(QUrl(QStringLiteral("https://mivo.app/gallery")), [&](bool opened) {
            answer = opened;
            ++answers;
        });
        EXPECT_TRUE(test::detail::spinUntil([&] { return answer.has_value(); }, 10s)) << c.what;
        EXPECT_EQ(answer, c.opened) << c.what;
        test::detail::spinUntil([] { return false; }, 200ms);
        EXPECT_EQ(answers, 1) << c.what;
    }
}

TEST(XdgURLOpenerSystem, ABrowserThatKeepsTheOpenerWaitingCountsAsOpened) {
    SimulatedClock clock;
    XdgURLOpener opener(clock, {"sh", "-c", "sleep 30", "sh"});
    std::optional<bool> answer;
    opener.open(QUrl(QStringLiteral("https://mivo.app/gallery")), [&](bool opened) { answer = opened; });
    test::detail::spinUntil([] { return false; }, 300ms);
    EXPECT_FALSE(answer) << "answered before the opener ended or the wait did";
    clock.advance(XdgURLOpener::kAnswerTimeout);
    EXPECT_EQ(answer, true);
}

} // namespace
} // namespace mivo
