// The main thread's part of arming 500 hotkey rules, on the simulated hotkey center (every
// grab granted at once, so the time is Mivo's own, none of it the X server's): the hotkey
// provider's update from none of the keys to all of them held and active, each combination its
// own grab. Beside it, in the same iterations, the reference: making the same 500 subscription
// keys from the rules' trigger instances, as the runtime does before every update.

#include "../app/rule_documents.h"
#include "engine/triggers/rule_trigger_subscription_key.h"
#include "model/catalog/rule_component_catalog.h"
#include "platform/sim/simulated_hotkey_center.h"
#include "platform/sim/simulated_platform.h"
#include "triggers/global_hotkey_trigger_provider.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <benchmark/benchmark.h>
#include <vector>

namespace mivo {
namespace {

constexpr int kHotkeys = 500;

std::vector<RuleComponentInstance> hotkeyTriggers(const RuleComponentCatalog& catalog) {
    std::vector<RuleComponentInstance> triggers;
    for (int index = 0; index < kHotkeys; ++index) {
        RuleComponentInstance trigger =
            *catalog.newInstance(RuleComponentKey(QStringLiteral("trigger.input.hot-key-pressed")));
        trigger.configuration.values[QStringLiteral("key")] =
            RuleComponentValue::string(bench::hotkeyText(index));
        triggers.push_back(std::move(trigger));
    }
    return triggers;
}

QCoro::Task<bool> updated(HotkeyTriggerProvider& provider, RuleTriggerSubscriptionKeySet keys) {
    co_await provider.update(std::move(keys));
    co_return true;
}

void BM_HotkeyProviderArmsFiveHundred(benchmark::State& state) {
    SimulatedPlatform sim;
    const RuleComponentCatalog catalog = RuleComponentCatalog::forPlatform(sim.platform);
    const std::vector<RuleComponentInstance> triggers = hotkeyTriggers(catalog);
    double makingMs = 0;
    double updateMs = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        RuleTriggerSubscriptionKeySet keys;
        for (const RuleComponentInstance& trigger : triggers) {
            keys.insert(RuleTriggerSubscriptionKey::make(trigger, catalog));
        }
        makingMs += double(timer.nsecsElapsed()) / 1e6;

        SimulatedHotkeyCenter center;
        HotkeyTriggerProvider provider(center, sim.clock);
        timer.restart();
        auto updating = updated(provider, keys);
        while (!updating.isReady()) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        }
        updateMs += double(timer.nsecsElapsed()) / 1e6;
        if (provider.activeSubscriptions().size() != kHotkeys || center.grabRequests() != kHotkeys ||
            center.heldCombinations().size() != kHotkeys) {
            state.SkipWithError("the provider did not hold every hotkey");
            return;
        }
    }
    const double iterations = double(state.iterations());
    state.counters["update_ms"] = updateMs / iterations;
    state.counters["making_keys_ms"] = makingMs / iterations;
}
BENCHMARK(BM_HotkeyProviderArmsFiveHundred)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace mivo
