#include "ui/value_editing/composite/rule_region_parameter_widgets.h"

#include "model/configurations/rule_region_configuration.h"
#include "ui/controls/rule_region_editors.h"
#include "ui/value_editing/composite/decoded_configuration.h"

namespace mivo {

namespace {

using Context = RuleComponentEditorPresentationContext;

/// One region editor over its parameter; `Editor::configurationEdited` carries `Configuration`.
template <typename Editor, typename Configuration>
RuleInlinePartSlot regionSlot(const RuleComponentInlineEditorPart& part, const Context& context,
                              const RuleInlineControlServices& services) {
    if (!part.parameter || !services.clock) {
        return {part, nullptr, {}};
    }
    const RuleParameterDefinition parameter = *part.parameter;
    auto* editor = new Editor(*services.clock, part.fixedUnit);
    const ValueBinding<Configuration> configuration =
        decodedConfiguration<Configuration>(context.binding(parameter));
    editor->setConfiguration(configuration.get());
    // The binding reads through the context's, which stays valid while the sentence holds it;
    // a rebuild hands the editor a fresh one.
    auto* connection = new QObject(editor);
    const auto connect = [editor, connection](const ValueBinding<Configuration>& binding) {
        QObject::disconnect(editor, &Editor::configurationEdited, connection, nullptr);
        QObject::connect(editor, &Editor::configurationEdited, connection,
                         [binding](const Configuration& next) { binding.set(next); });
    };
    connect(configuration);
    return {part, editor, [editor, parameter, connect](const Context& fresh) {
                const ValueBinding<Configuration> binding =
                    decodedConfiguration<Configuration>(fresh.binding(parameter));
                connect(binding);
                editor->setConfiguration(binding.get());
            }};
}

} // namespace

RuleInlinePartSlot makeRegionPositionSlot(const RuleComponentInlineEditorPart& part, const Context& context,
                                          const RuleInlineControlServices& services) {
    return regionSlot<RuleInlineRegionPositionEditor, RuleRegionPositionConfiguration>(part, context,
                                                                                       services);
}

RuleInlinePartSlot makeRegionSizeSlot(const RuleComponentInlineEditorPart& part, const Context& context,
                                      const RuleInlineControlServices& services) {
    return regionSlot<RuleInlineRegionSizeEditor, RuleRegionSizeConfiguration>(part, context, services);
}

} // namespace mivo
