#include "model/conditions/rule_content_payload.h"

#include "model/configurations/rule_text_composition.h"

namespace mivo {

using namespace Qt::StringLiterals;

std::optional<bool> sourcedBoolean(const RuleComponentValue& value) {
    if (const bool* boolean = value.asBoolean()) {
        return *boolean;
    }
    const auto* entries = value.asDictionary();
    if (!entries) {
        return std::nullopt;
    }
    const auto source = entries->find(u"source"_s);
    if (source == entries->end() || !source->second.asString() ||
        *source->second.asString() != u"boolean"_s) {
        return std::nullopt;
    }
    const auto entry = entries->find(u"boolean"_s);
    const bool* boolean = entry == entries->end() ? nullptr : entry->second.asBoolean();
    return boolean ? std::optional(*boolean) : std::nullopt;
}

RuleContentPayload contentPayload(const RuleComponentValue* value) {
    const auto* entries = value ? value->asDictionary() : nullptr;
    if (!entries) {
        return {};
    }
    RuleContentPayload result;
    const auto type = entries->find(u"type"_s);
    if (type != entries->end() && type->second.asString()) {
        const QString& text = *type->second.asString();
        if (text == u"text"_s) {
            result.kind = RuleContentKind::text;
        } else if (text == u"image"_s) {
            result.kind = RuleContentKind::image;
        }
    }
    const auto payload = entries->find(u"payload"_s);
    if (payload != entries->end()) {
        result.payload = payload->second;
    }
    return result;
}

const RuleComponentValue& defaultContent() {
    static const RuleComponentValue content = RuleComponentValue::dictionary({
        {u"type"_s, RuleComponentValue::string(u"text"_s)},
        {u"payload"_s, RuleTextComposition::defaultComponentValue()},
    });
    return content;
}

} // namespace mivo
