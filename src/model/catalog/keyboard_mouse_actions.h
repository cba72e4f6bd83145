#pragma once

#include "model/configurations/rule_raw_values.h"
#include "model/configurations/rule_script_source_configuration.h"
#include "model/schema/rule_value_schema.h"

#include <vector>

namespace mivo {

/// The button the click action presses, stored under "button" by raw value.
enum class RuleMouseButton { leftButton, rightButton, middleButton };

template <> struct RuleRawValues<RuleMouseButton> {
    static constexpr std::pair<RuleMouseButton, const char*> cases[] = {
        {RuleMouseButton::leftButton, "left-button"},
        {RuleMouseButton::rightButton, "right-button"},
        {RuleMouseButton::middleButton, "middle-button"},
    };
};

/// How many times the click action clicks, stored under "click" by raw value.
enum class RuleMouseClick { singleClick, doubleClick, tripleClick };

template <> struct RuleRawValues<RuleMouseClick> {
    static constexpr std::pair<RuleMouseClick, const char*> cases[] = {
        {RuleMouseClick::singleClick, "single-click"},
        {RuleMouseClick::doubleClick, "double-click"},
        {RuleMouseClick::tripleClick, "triple-click"},
    };
};

// The menu options of the mouse actions, one per case given, in that order.
QList<RuleValueOption> mouseButtonOptions(const std::vector<RuleMouseButton>& buttons);
/// The sentence titles are capitalised: the click sentence starts with them.
QList<RuleValueOption> mouseClickOptions(const std::vector<RuleMouseClick>& clicks);
QList<RuleValueOption> scrollDirectionOptions(const std::vector<RuleScrollDirection>& directions);

} // namespace mivo
