#include "ui/canvas/rule_flow_preview_presenter.h"

#include "model/definitions/rule_component_kind.h"
#include "model/validation/rule_component_preview.h"
#include "platform/clock.h"
#include "platform/notification_hub.h"
#include "platform/screens.h"
#include "shared/app_notification_names.h"
#include "ui/app_state/app_language_manager.h"
#include "ui/value_editing/composite/rule_window_screen_inline_picker.h"

namespace mivo {

RuleFlowNodeMeasurementCache::Presenter
ruleFlowPreviewPresenter(RuleComponentCatalog catalog, RuleUnsatisfiedPermission unsatisfiedPermission,
                         std::function<RuleShortcutCatalogSnapshot()> shortcuts, const Clock& clock) {
    return [catalog = std::move(catalog), unsatisfiedPermission = std::move(unsatisfiedPermission),
            shortcuts = std::move(shortcuts), &clock](const RuleNode& node, const RuleNode* root,
                                                      const RuleValueDisplayContext& displayContext) {
        const RuleComponentPreviewContext context{catalog, displayContext, unsatisfiedPermission,
                                                  shortcuts ? shortcuts() : RuleShortcutCatalogSnapshot{},
                                                  clock.now()};
        const RuleComponentKind kind = ruleComponentKind(node.kind);
        RuleFlowPreviewPresentations presentations;
        presentations.reserve(qsizetype(node.instances.size()));
        for (const RuleComponentInstance& instance : node.instances) {
            presentations.insert(instance.id, previewPresentation(instance, kind, root, context));
        }
        return presentations;
    };
}

RuleFlowNodeMeasurementCache::ScreenTitles ruleFlowScreenTitles(const Screens& screens) {
    return [&screens] {
        return RuleWindowScreenInlinePicker::screenDisplayContext(screens).screenTitlesByIdentifier;
    };
}

std::unique_ptr<RuleFlowNodeMeasurementCache>
makeRuleFlowMeasurementCache(const RuleFlowPreviewSources& sources) {
    RuleShortcutCatalog& shortcuts = sources.shortcuts;
    auto cache = std::make_unique<RuleFlowNodeMeasurementCache>(
        ruleFlowPreviewPresenter(
            sources.catalog, firstUnsatisfiedPermission(sources.permissions),
            [&shortcuts] { return shortcuts.cached(); }, sources.clock),
        sources.screens ? ruleFlowScreenTitles(*sources.screens)
                        : RuleFlowNodeMeasurementCache::ScreenTitles());
    RuleFlowNodeMeasurementCache* measurements = cache.get();

    // The permission cache announces only a refresh that changed a state.
    sources.hub.observe(AppNotificationNames::systemPermissionStatusDidChange, measurements,
                        [measurements](const QVariantMap&) { measurements->inputsChanged(); });
    // The list announces every reading, most of which find it unchanged.
    sources.hub.observe(
        AppNotificationNames::shortcutCatalogDidChange, measurements,
        [measurements, &shortcuts,
         last = std::make_shared<RuleShortcutCatalogSnapshot>(shortcuts.cached())](const QVariantMap&) {
            RuleShortcutCatalogSnapshot now = shortcuts.cached();
            if (now == *last) {
                return;
            }
            *last = std::move(now);
            measurements->inputsChanged();
        });
    // Screens are part of every key, read at each pass; the change only has to start one.
    if (sources.screens) {
        QObject::connect(sources.screens, &Screens::changed, measurements,
                         &RuleFlowNodeMeasurementCache::inputsChanged);
    }
    if (sources.language) {
        QObject::connect(sources.language, &AppLanguageManager::currentLanguageChanged, measurements,
                         &RuleFlowNodeMeasurementCache::inputsChanged);
    }
    return cache;
}

} // namespace mivo
