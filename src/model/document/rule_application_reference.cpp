#include "model/document/rule_application_reference.h"

#include "model/json/json_coding.h"

namespace mivo {

namespace {

bool isFilled(const std::optional<QString>& text) { return text && !text->trimmed().isEmpty(); }

} // namespace

bool RuleApplicationReference::isSpecified() const {
    if (bundleIdentifier == anyApplicationBundleIdentifier()) {
        return true;
    }
    return isFilled(bundleIdentifier) || isFilled(path) || isFilled(name);
}

QJsonObject RuleApplicationReference::toJson() const {
    QJsonObject object;
    if (name) {
        object.insert(QStringLiteral("name"), *name);
    }
    if (bundleIdentifier) {
        object.insert(QStringLiteral("bundleIdentifier"), *bundleIdentifier);
    }
    if (path) {
        object.insert(QStringLiteral("path"), *path);
    }
    return object;
}

namespace {

template <typename Json> RuleApplicationReference decodeApplicationReference(const Json& value) {
    const BasicJsonObjectReader<Json> reader(value);
    RuleApplicationReference reference;
    reference.name = reader.readOptional(QStringLiteral("name"), stringFromJson);
    reference.bundleIdentifier = reader.readOptional(QStringLiteral("bundleIdentifier"), stringFromJson);
    reference.path = reader.readOptional(QStringLiteral("path"), stringFromJson);
    return reference;
}

} // namespace

RuleApplicationReference RuleApplicationReference::fromJson(const QJsonValue& value) {
    return decodeApplicationReference(value);
}

RuleApplicationReference RuleApplicationReference::fromJson(const JsonRef& value) {
    return decodeApplicationReference(value);
}

} // namespace mivo
