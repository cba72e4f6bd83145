#include "actions/windows/window_action_runtime_configuration.h"

#include "actions/windows/rule_window_action_error.h"
#include "model/catalog/action_keys.h"

namespace mivo {

namespace {

const QString* textEntry(const RuleComponentValue::Dictionary& values, const QString& key) {
    const auto found = values.find(key);
    return found == values.end() ? nullptr : found->second.asString();
}

} // namespace

WindowActionRuntimeConfiguration
WindowActionRuntimeConfiguration::fromConfiguration(const RuleComponentValue::Dictionary& values) {
    const auto window = values.find(QStringLiteral("window"));
    const RuleComponentValue::Dictionary* target =
        window == values.end() ? nullptr : window->second.asDictionary();
    if (target == nullptr) {
        throw WindowActionRuntimeConfigurationError{};
    }
    const QString* source = textEntry(*target, QStringLiteral("source"));
    const QString* scope = textEntry(*target, QStringLiteral("scope"));
    const bool allWindows = scope != nullptr && *scope == u"all-windows";
    bool scopeAllowed = false;
    if (source == nullptr) {
        throw WindowActionRuntimeConfigurationError{};
    } else if (*source == u"specific-window") {
        scopeAllowed = true;
    } else if (*source == u"all-applications") {
        scopeAllowed = allWindows;
    } else if (*source == u"specific-app") {
        scopeAllowed = allWindows || (scope != nullptr && *scope == u"last-used");
    }
    if (!scopeAllowed) {
        throw WindowActionRuntimeConfigurationError{};
    }
    WindowActionRuntimeConfiguration configuration;
    configuration.target = RuleWindowTarget::fromComponentValue(window->second);
    if (!configuration.target.isConfigured()) {
        throw WindowActionRuntimeConfigurationError{};
    }
    configuration.operation.position = readPosition(values);
    configuration.operation.screenID = readScreenID(values);
    return configuration;
}

std::optional<RuleWindowPositionPreset>
WindowActionRuntimeConfiguration::readPosition(const RuleComponentValue::Dictionary& values) {
    const auto found = values.find(QStringLiteral("position"));
    if (found == values.end()) {
        return std::nullopt;
    }
    const RuleComponentValue::Dictionary* position = found->second.asDictionary();
    const std::optional<RuleWindowPositionPreset> preset =
        position == nullptr ? std::nullopt : ruleWindowPositionPresetFromComponentValue(*position);
    if (!preset) {
        throw RuleWindowActionError::invalidParameter(QStringLiteral("position"));
    }
    return preset;
}

std::optional<QString>
WindowActionRuntimeConfiguration::readScreenID(const RuleComponentValue::Dictionary& values) {
    const auto found = values.find(QStringLiteral("screen"));
    if (found == values.end()) {
        return std::nullopt;
    }
    const QString* text = found->second.asString();
    const QString trimmed = text == nullptr ? QString() : text->trimmed();
    if (trimmed.isEmpty()) {
        throw RuleWindowActionError::invalidParameter(QStringLiteral("screen"));
    }
    return trimmed;
}

void WindowActionRuntimeConfiguration::validate(RuleWindowActionOperation operation,
                                                const WindowActionRuntimeConfiguration& configuration) {
    switch (operation) {
    case RuleWindowActionOperation::moveToScreen:
        if (!configuration.operation.screenID) {
            throw RuleWindowActionError::invalidParameter(QStringLiteral("screen"));
        }
        return;
    case RuleWindowActionOperation::activate:
        if (configuration.target.variable &&
            !RuleWindowTarget::isActivatableTarget(*configuration.target.variable,
                                                   ActionKeys::windowActivate)) {
            throw RuleWindowActionError::invalidParameter(QStringLiteral("window"));
        }
        return;
    case RuleWindowActionOperation::toggleMinimize:
    case RuleWindowActionOperation::setFullScreen:
    case RuleWindowActionOperation::close:
        return;
    }
}

} // namespace mivo
