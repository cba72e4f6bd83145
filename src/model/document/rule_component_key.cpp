#include "model/document/rule_component_key.h"

#include "model/json/json_coding.h"

namespace mivo {

namespace {

struct RetiredKey {
    QLatin1String retired;
    QLatin1String current;
};

const QLatin1String kRetiredFocusTrigger("trigger.application-window.window-focus-changed");
const QLatin1String kCurrentFocusTrigger("trigger.application-window.focused-window-changed");

const RetiredKey kRetiredKeys[] = {
    {QLatin1String("action.desktop.toggle"), QLatin1String("action.desktop.toggle-showing-desktop")},
    {QLatin1String("action.integration.safari.select-next-window"),
     QLatin1String("action.integration.safari.switch-next-window")},
    {QLatin1String("action.integration.safari.select-previous-window"),
     QLatin1String("action.integration.safari.switch-previous-window")},
};

} // namespace

QString RuleComponentKey::currentKey(const QString& key) {
    if (key == kRetiredFocusTrigger) {
        return kCurrentFocusTrigger;
    }
    // Output keys of the retired trigger keep their own last segment.
    if (key.startsWith(kRetiredFocusTrigger) && key.size() > kRetiredFocusTrigger.size() &&
        key.at(kRetiredFocusTrigger.size()) == QLatin1Char('.')) {
        return kCurrentFocusTrigger + key.mid(kRetiredFocusTrigger.size());
    }
    for (const RetiredKey& entry : kRetiredKeys) {
        if (key == entry.retired) {
            return entry.current;
        }
    }
    return key;
}

RuleComponentKey RuleComponentKey::fromJson(const QJsonValue& value) {
    return RuleComponentKey(currentKey(stringFromJson(value)));
}

RuleComponentKey RuleComponentKey::fromJson(const JsonRef& value) {
    // A rules file names the same few hundred components over and over.
    return RuleComponentKey(currentKey(sharedStringFromJson(value)));
}

} // namespace mivo
