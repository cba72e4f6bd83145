#include "ui/value_editing/composite/rule_point_target_editor.h"

#include "model/definitions/component_support_texts.h"
#include "platform/rule_coded_error.h"
#include "shared/localization.h"
#include "ui/screen_selection/rule_screen_point_selection_controller.h"

namespace mivo {

RuleValueSchema RulePointTargetFragmentEditor::coordinateSchema(RulePointCoordinateMode mode) {
    using Operator = RuleValueOperator;
    return RuleValueSchema(RuleValueSchema::Init{
        .valueType = RuleValueType::number,
        .operators =
            QList<Operator>{Operator::equals, Operator::notEquals, Operator::lessThan,
                            Operator::lessThanOrEqual, Operator::greaterThan, Operator::greaterThanOrEqual},
        .display = RuleValueDisplay::numberField,
        .range = RuleValueRange{0,
                                mode == RulePointCoordinateMode::percentage ? std::optional<double>(100)
                                                                            : std::nullopt,
                                1},
        .numberInput = RuleValueNumberInput::integer,
    });
}

RuleNumericValueEditor RulePointTargetFragmentEditor::coordinateEditor(const QString& title, bool isX) const {
    const RuleValueBinding base = value;
    RuleValueBinding coordinate{[base, isX] {
                                    const RulePointTarget target =
                                        RulePointTarget::fromComponentValue(base.get());
                                    return isX ? target.xValue : target.yValue;
                                },
                                [base, isX](RuleComponentValue next) {
                                    RulePointTarget target = RulePointTarget::fromComponentValue(base.get());
                                    (isX ? target.xValue : target.yValue) = std::move(next);
                                    base.set(target.componentValue());
                                }};
    return {.value = coordinate,
            .schema = coordinateSchema(target().coordinateMode),
            .title = title,
            .variableScope = scope,
            .variableInfo = [parameterID = parameterID](const RuleAvailableVariable& variable) {
                return variableRangeInfoText(parameterID, variable.schema);
            }};
}

RuleNumericValueEditor RulePointTargetFragmentEditor::xEditor() const {
    return coordinateEditor(QStringLiteral("X"), true);
}

RuleNumericValueEditor RulePointTargetFragmentEditor::yEditor() const {
    return coordinateEditor(QStringLiteral("Y"), false);
}

RuleInlineEnumPickerConfiguration RulePointTargetFragmentEditor::unitPicker() const {
    const auto option = [](const QString& id, const QString& english) {
        return RuleValueMenuOption{
            id, localizedAppString(QStringLiteral("option.") + id + QStringLiteral(".title"), english)};
    };
    return {.title = target().coordinateMode == RulePointCoordinateMode::percentage ? QStringLiteral("%")
                                                                                    : QStringLiteral("pt"),
            .options = {option(QStringLiteral("fixed"), QStringLiteral("Fixed (pt)")),
                        option(QStringLiteral("percentage"), QStringLiteral("Percentage (%)"))},
            .width = std::nullopt,
            .sizesControlToWidestOption = false,
            .dividerAfterOptionID = std::nullopt};
}

ValueBinding<QString> RulePointTargetFragmentEditor::unit() const {
    const RuleValueBinding base = value;
    return {[base] {
                return RulePointTarget::fromComponentValue(base.get()).coordinateMode ==
                               RulePointCoordinateMode::percentage
                           ? QStringLiteral("percentage")
                           : QStringLiteral("fixed");
            },
            [base](const QString& id) {
                const auto mode = fromRawValue<RulePointCoordinateMode>(id);
                if (!mode) {
                    return;
                }
                RulePointTarget target = RulePointTarget::fromComponentValue(base.get());
                target.coordinateMode = *mode;
                base.set(target.componentValue());
            }};
}

bool RulePointTargetFragmentEditor::isConfigured() const {
    const RulePointTarget decoded = target();
    return decoded.kind == RuleSpatialTargetKind::window ? decoded.window.has_value()
                                                         : decoded.screenIdentifier.has_value();
}

void RulePointTargetFragmentEditor::selectScreen(const QString& screenIdentifier) const {
    RulePointTarget decoded = target();
    decoded.kind = RuleSpatialTargetKind::screen;
    decoded.screenIdentifier = screenIdentifier;
    write(decoded);
}

void RulePointTargetFragmentEditor::selectWindow(const std::optional<RuleVariableReference>& window) const {
    RulePointTarget decoded = target();
    decoded.kind = RuleSpatialTargetKind::window;
    decoded.window = window;
    write(decoded);
}

void RulePointTargetFragmentEditor::applyCapturedPosition(const RuleScreenPointSelection& selection) const {
    RulePointTarget decoded = target();
    decoded.kind = RuleSpatialTargetKind::screen;
    decoded.coordinateMode = RulePointCoordinateMode::fixed;
    decoded.screenIdentifier = selection.screenIdentifier;
    decoded.xValue = RuleComponentValue::number(selection.x);
    decoded.yValue = RuleComponentValue::number(selection.y);
    write(decoded);
}

QCoro::Task<void>
RulePointTargetFragmentEditor::capturePosition(RulePointTargetFragmentEditor editor,
                                               RuleScreenPointSelectionController& controller) {
    std::optional<RuleScreenPointSelection> selection;
    try {
        selection = co_await controller.selectPoint({});
    } catch (const CancellationError&) {
        // The user cancelled: the target stays as it was.
    }
    if (selection) {
        editor.applyCapturedPosition(*selection);
    }
}

} // namespace mivo
