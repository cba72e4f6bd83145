#include "canvas_test_support.h"
#include "model/catalog/trigger_keys.h"
#include "model/validation/rule_component_preview.h"
#include "platform/sim/memory_settings.h"
#include "shared/simulated_platform_fixture.h"
#include "shared/system_permissions.h"
#include "support/task_helpers.h"
#include "ui/app_state/app_language_manager.h"
#include "ui/canvas/rule_flow_preview_presenter.h"

#include <QSignalSpy>

namespace mivo::test {
namespace {

/// The application's cache over a simulated desktop: the catalogue, the permission cache and
/// the Shortcuts list of that desktop.
struct PreviewSourcesFixture : ::testing::Test {
    PreviewSourcesFixture() {
        pinTestFont();
        refreshPermissions();
        root.kind = RuleNodeKind::trigger;
        root.id = QUuid::createUuid();
        root.instances = {*catalog.newInstance(RuleComponentKey(TriggerKeys::inputTextTyped))};
        root.instances[0].configuration.values[QStringLiteral("strings")] =
            RuleComponentValue::string(QStringLiteral("btw"));
    }

    void refreshPermissions() { runTask(permissions.cache().refreshAll()); }

    /// Whether the trigger's row is marked configured, as measured now.
    std::optional<bool> configured() {
        const RuleFlowNodeMeasurementCache::Measurement measured =
            cache->measurement(root, &root, RuleValueDisplayContext::empty());
        const auto found = measured.previewPresentations.constFind(root.instances[0].id);
        if (found == measured.previewPresentations.cend()) {
            return std::nullopt;
        }
        const auto* sentence = std::get_if<RuleComponentConfiguredPreviewPresentation>(&found->content);
        return sentence ? std::optional(sentence->isConfigured) : std::nullopt;
    }

    SimulatedPlatform sim;
    SystemPermissions permissions{sim.platform};
    RuleShortcutCatalog shortcuts{sim.scripts, sim.clock, sim.hub};
    MemorySettings settings;
    AppLanguageManager language{settings};
    RuleComponentCatalog catalog = RuleComponentCatalog::forPlatform(sim.platform);
    std::unique_ptr<RuleFlowNodeMeasurementCache> cache = makeRuleFlowMeasurementCache(RuleFlowPreviewSources{
        catalog, permissions.cache(), shortcuts, sim.clock, sim.hub, &sim.screens, &language});
    RuleNode root;
};

TEST_F(PreviewSourcesFixture, RowsAreTheComponentsSentencesWithTheCurrentPermissions) {
    const RuleFlowNodeMeasurementCache::Measurement measured =
        cache->measurement(root, &root, RuleValueDisplayContext::empty());
    ASSERT_EQ(measured.previewPresentations.size(), 1);
    const RuleComponentPreviewPresentation row = measured.previewPresentations.value(root.instances[0].id);
    RuleValueDisplayContext display;
    EXPECT_EQ(row, previewPresentation(root.instances[0], RuleComponentKind::trigger, &root,
                                       {catalog, display, firstUnsatisfiedPermission(permissions.cache()),
                                        shortcuts.cached(), sim.clock.now()}));
    EXPECT_EQ(configured(), true);

    // Typed text needs Accessibility: once the cache has read the refusal, the card says so.
    QSignalSpy invalidated(cache.get(), &RuleFlowNodeMeasurementCache::invalidated);
    sim.probe.setStatus(ProbedPermission::Accessibility, ProbedStatus::Denied);
    refreshPermissions();
    EXPECT_GE(invalidated.count(), 1);
    EXPECT_EQ(configured(), false);
}

TEST_F(PreviewSourcesFixture, EmptiesItselfWhenWhatThePresenterReadsChanges) {
    const struct {
        const char* change;
        std::function<void(PreviewSourcesFixture&)> make;
        bool empties;
    } cases[] = {
        {"the same Shortcuts list read again", [](PreviewSourcesFixture& f) { runTask(f.shortcuts.load()); },
         false},
        {"another Shortcuts list",
         [](PreviewSourcesFixture& f) {
             f.sim.scripts.setShortcutNames({QStringLiteral("Resize Photos")});
             runTask(f.shortcuts.load());
         },
         true},
        {"a permission state",
         [](PreviewSourcesFixture& f) {
             f.sim.probe.setStatus(ProbedPermission::Accessibility, ProbedStatus::Denied);
             f.refreshPermissions();
         },
         true},
        {"the screens",
         [](PreviewSourcesFixture& f) {
             f.sim.screens.setScreens({{QStringLiteral("HDMI-1"), QRect(0, 0, 1920, 1080), true}});
         },
         true},
        {"the language",
         [](PreviewSourcesFixture& f) { f.language.setCurrentLanguage(AppLanguage::SimplifiedChinese); },
         true},
    };
    runTask(shortcuts.load());
    for (const auto& c : cases) {
        configured();
        ASSERT_EQ(cache->count(), 1) << c.change;
        QSignalSpy invalidated(cache.get(), &RuleFlowNodeMeasurementCache::invalidated);
        c.make(*this);
        EXPECT_EQ(cache->count(), c.empties ? 0 : 1) << c.change;
        EXPECT_EQ(!invalidated.isEmpty(), c.empties) << c.change;
    }
}

} // namespace
} // namespace mivo::test
