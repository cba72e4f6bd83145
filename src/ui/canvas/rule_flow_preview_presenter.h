#pragma once

#include "model/catalog/rule_component_catalog.h"
#include "model/validation/rule_draft_validator.h"
#include "shared/rule_shortcut_catalog_snapshot.h"
#include "ui/canvas/rule_flow_node_measurement_cache.h"

#include <functional>
#include <memory>

// What the cards of the flow canvas say: each instance's preview sentence, built from the
// catalogue with the running application's permission states, list of Shortcuts and clock. The
// composition builds one cache from these for every editor it makes. Main thread.

namespace mivo {

class AppLanguageManager;
class Clock;
class NotificationHub;
class RuleSystemPermissionCache;
class Screens;

/// One row per instance of the node, by instance id: its `previewPresentation` in the rule
/// under the root, with the given permission operation, the Shortcuts list read at each call and
/// the clock's now (the default operands of date and time conditions).
RuleFlowNodeMeasurementCache::Presenter
ruleFlowPreviewPresenter(RuleComponentCatalog catalog, RuleUnsatisfiedPermission unsatisfiedPermission,
                         std::function<RuleShortcutCatalogSnapshot()> shortcuts, const Clock& clock);

/// The connected screens' titles: each screen under its name, which is also its identifier.
RuleFlowNodeMeasurementCache::ScreenTitles ruleFlowScreenTitles(const Screens& screens);

/// The application's card measurements.
struct RuleFlowPreviewSources {
    RuleComponentCatalog catalog;
    RuleSystemPermissionCache& permissions;
    RuleShortcutCatalog& shortcuts;
    const Clock& clock;
    /// Where the permission cache and the Shortcuts list announce their changes.
    NotificationHub& hub;
    /// None: no screen has a title.
    const Screens* screens = nullptr;
    /// None: the language never changes.
    const AppLanguageManager* language = nullptr;
};

/// A cache presenting through `ruleFlowPreviewPresenter` (with `firstUnsatisfiedPermission` of
/// the permission cache) and naming the screens through `ruleFlowScreenTitles`. None of those
/// answers is part of a measurement's key, so the cache is emptied, and its canvases measure
/// again, whenever one may have changed: a permission state, a different Shortcuts list, the
/// screens or the language. Everything given must outlive the cache.
std::unique_ptr<RuleFlowNodeMeasurementCache>
makeRuleFlowMeasurementCache(const RuleFlowPreviewSources& sources);

} // namespace mivo
