#include "platform/hotkey_center.h"
#include "support/task_helpers.h"

#include <QPromise>
#include <gtest/gtest.h>
#include <memory>

namespace mivo {
namespace {

using namespace std::chrono_literals;
using test::TaskProbe;

bool spin(const std::function<bool()>& done) { return test::detail::spinUntil(done, 5000ms); }

/// A desktop that answers each grab only when the test says so, in any order.
class AnsweringHotkeyCenter final : public HotkeyCenter {
public:
    bool isSupported() const override { return true; }

    void answer(HotkeyCombination combination, bool granted) {
        for (auto& [asked, promise] : pending) {
            if (asked == combination && promise) {
                promise->start();
                promise->addResult(granted);
                promise->finish();
                promise.reset();
            }
        }
    }

    void press(HotkeyCombination combination) { deliverPress(combination, false); }

    std::vector<std::pair<HotkeyCombination, std::unique_ptr<QPromise<bool>>>> pending;
    QList<HotkeyCombination> released;

protected:
    QFuture<bool> grab(HotkeyCombination combination) override {
        auto promise = std::make_unique<QPromise<bool>>();
        QFuture<bool> future = promise->future();
        pending.emplace_back(combination, std::move(promise));
        return future;
    }
    void release(HotkeyCombination combination) override { released.append(combination); }
};

TEST(HotkeyCenterTest, ABatchAsksOncePerCombinationAndGivesEachRequestItsOwnAnswer) {
    const HotkeyCombination first{0, 1};
    const HotkeyCombination refused{1, 1};
    AnsweringHotkeyCenter center;
    int firstPresses = 0;
    int sharedPresses = 0;
    std::vector<HotkeyRequest> requests;
    requests.push_back({first, HotkeyRepeat::once, [&] {
                            ++firstPresses;
                        }});
    requests.push_back({refused, HotkeyRepeat::once, [] {
                        }});
    requests.push_back({first, HotkeyRepeat::once, [&] {
                            ++sharedPresses;
                        }});
    auto probe = std::make_unique<TaskProbe<std::vector<HotkeyRegistration>>>(
        center.registerHotkeys(std::move(requests)));

    // Every combination is asked for before any answer; a shared one once.
    ASSERT_EQ(center.pending.size(), 2u);
    EXPECT_EQ(center.pending[0].first, first);
    EXPECT_EQ(center.pending[1].first, refused);
    // The later combination is answered first.
    center.answer(refused, false);
    center.answer(first, true);
    ASSERT_TRUE(spin([&] { return probe->done(); }));
    ASSERT_FALSE(probe->failed());

    const std::vector<HotkeyRegistration>& registrations = probe->value();
    ASSERT_EQ(registrations.size(), 3u);
    EXPECT_TRUE(registrations[0].isActive());
    EXPECT_FALSE(registrations[1].isActive());
    EXPECT_TRUE(registrations[2].isActive());
    EXPECT_EQ(center.heldCombinations(), QList{first});
    EXPECT_TRUE(center.released.isEmpty()) << "a refused combination is never given back";

    // Both registrations of the shared combination hear its press; it goes back with the last.
    center.press(first);
    EXPECT_EQ(firstPresses, 1);
    EXPECT_EQ(sharedPresses, 1);
    probe.reset();
    EXPECT_EQ(center.released, QList{first});
    EXPECT_TRUE(center.heldCombinations().isEmpty());
}

} // namespace
} // namespace mivo
