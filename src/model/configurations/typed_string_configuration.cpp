#include "model/configurations/typed_string_configuration.h"

namespace mivo {

std::variant<QString, TypedStringTargetProblem>
typedStringTarget(const RuleComponentValue::Dictionary& values) {
    const auto found = values.find(QStringLiteral("strings"));
    if (found == values.end() || found->second.asString() == nullptr) {
        return TypedStringTargetProblem::unavailable;
    }
    QString text = found->second.asString()->trimmed();
    if (text.isEmpty()) {
        return TypedStringTargetProblem::empty;
    }
    return text;
}

std::optional<TypedStringMatchCase> typedStringMatchCase(const RuleComponentValue::Dictionary& values) {
    const auto found = values.find(QStringLiteral("matchCase"));
    const QString* text = found == values.end() ? nullptr : found->second.asString();
    if (text && *text == u"exact") {
        return TypedStringMatchCase::exact;
    }
    if (text && *text == u"ignore") {
        return TypedStringMatchCase::ignore;
    }
    return std::nullopt;
}

QString rawValue(TypedStringMatchCase matchCase) {
    return matchCase == TypedStringMatchCase::ignore ? QStringLiteral("ignore") : QStringLiteral("exact");
}

} // namespace mivo
