#include "model/configurations/rule_audio_output_device_selection.h"

#include "model/configurations/configuration_fields.h"

namespace mivo {

namespace {

const QString kUid = QStringLiteral("uid");
const QString kName = QStringLiteral("name");

} // namespace

std::optional<RuleAudioOutputDeviceSelection> audioOutputDeviceSelection(const RuleComponentValue& value) {
    const detail::Dictionary* dictionary = detail::dictionaryOf(value);
    if (!dictionary) {
        return std::nullopt;
    }
    const std::optional<QString> uid = detail::trimmedText(*dictionary, kUid);
    if (!uid) {
        return std::nullopt;
    }
    const std::optional<QString> name = detail::rawText(*dictionary, kName);
    return RuleAudioOutputDeviceSelection{*uid, name ? name->trimmed() : QString()};
}

RuleComponentValue audioOutputDeviceSelectionValue(const QString& uid, const QString& name) {
    return RuleComponentValue::dictionary({
        {kUid, RuleComponentValue::string(uid)},
        {kName, RuleComponentValue::string(name)},
    });
}

} // namespace mivo
