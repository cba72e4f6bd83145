// The sentence of the catalogue's action with the most parameters (wait-until aside, whose
// sentence is its expression editor's), offscreen: after one edit,
// the parts are derived again from the instance and the controls reconciled by position (kept
// controls get fresh bindings, nothing is re-created). The controls are the real ones, over
// simulated services.
//
// BM_InlineSentenceRebuildAfterEdit: one stored value changes, then `rebuild`.
// BM_InlineSentenceParts: the parts alone.

#include "model/catalog/rule_component_catalog.h"
#include "model/presentation/rule_component_description.h"
#include "platform/notification_hub.h"
#include "platform/sim/memory_settings.h"
#include "platform/sim/simulated_clock.h"
#include "platform/sim/simulated_keyboard_grab.h"
#include "platform/sim/simulated_script_host.h"
#include "platform/sim/simulated_workspace.h"
#include "shared/rule_shortcut_catalog_snapshot.h"
#include "ui/application_picker/rule_application_catalog.h"
#include "ui/value_editing/rule_component_inline_description.h"
#include "ui/value_editing/rule_component_inline_description_view.h"
#include "widgets/controls/rule_application_icon.h"

#include <QApplication>
#include <benchmark/benchmark.h>

namespace mivo {
namespace {

struct BenchSentence {
    SimulatedClock clock;
    RuleComponentDefinition definition;
    RuleComponentInstance instance;
    RuleComponentPresentationDescriptor presentation;
    SimulatedWorkspace workspace{clock};
    RuleApplicationDiscovery discovery{workspace};
    ApplicationIconCache icons{workspace};
    SimulatedKeyboardGrab grab;
    NotificationHub hub;
    SimulatedScriptHost host{clock};
    RuleShortcutCatalog catalog{host, clock, hub};
    MemorySettings settings;

    RuleInlineControlServices services() {
        RuleInlineControlServices all;
        all.clock = &clock;
        all.workspace = &workspace;
        all.applicationDiscovery = &discovery;
        all.applicationIcons = &icons;
        all.keyboardGrab = &grab;
        all.shortcutCatalog = &catalog;
        all.notifications = &hub;
        all.settings = &settings;
        return all;
    }

    BenchSentence() {
        const RuleComponentCatalog catalog =
            RuleComponentCatalog::builtIn(clock, RuleCatalogContext{}, RulePlatformFeatures::all());
        for (const RuleComponentDefinition& candidate : catalog.definitions()) {
            // Wait-until draws its sentence from its own expression editor.
            if (candidate.kind == RuleComponentKind::action &&
                candidate.key.rawValue() != QLatin1String("action.control.wait-until") &&
                candidate.parameters.size() > definition.parameters.size()) {
                definition = candidate;
            }
        }
        instance = {QUuid::createUuid(), definition.key, {}};
        for (const RuleParameterDefinition& parameter : definition.parameters) {
            if (parameter.defaultValue) {
                instance.configuration.values[parameter.id] = *parameter.defaultValue;
            }
        }
        presentation.kind = definition.kind;
        presentation.title = definition.title;
        presentation.parameters = definition.parameters;
        presentation.segments = summarySegments(definition);
    }

    RuleInstanceBinding binding() { return bindingOver(instance); }

    /// Stores a changed value under the first parameter that has one.
    void edit(int round) {
        for (auto& [id, value] : instance.configuration.values) {
            if (value.asString()) {
                value = RuleComponentValue::string(QString::number(round));
                return;
            }
            if (value.asNumber() || value.asInteger()) {
                value = RuleComponentValue::number(round % 100 + 1);
                return;
            }
        }
    }
};

void BM_InlineSentenceRebuildAfterEdit(benchmark::State& state) {
    BenchSentence sentence;
    RuleComponentInlineDescriptionView view(
        {sentence.binding(), sentence.presentation, {}, {}, {}, {}, sentence.services()});
    view.resize(420, 200);
    view.show();
    int round = 0;
    for (auto _ : state) {
        sentence.edit(++round);
        view.rebuild();
        benchmark::DoNotOptimize(view.partSlots().size());
    }
    state.SetLabel(sentence.definition.key.rawValue().toStdString() + ", " +
                   std::to_string(view.partSlots().size()) + " parts");
}
BENCHMARK(BM_InlineSentenceRebuildAfterEdit)->Unit(benchmark::kMicrosecond);

void BM_InlineSentenceParts(benchmark::State& state) {
    BenchSentence sentence;
    RuleComponentEditorPresentationContext context;
    context.instance = sentence.binding();
    context.presentation = sentence.presentation;
    for (auto _ : state) {
        benchmark::DoNotOptimize(sentenceParts(context).size());
    }
}
BENCHMARK(BM_InlineSentenceParts)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace mivo
