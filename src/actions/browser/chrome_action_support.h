#pragma once

#include "actions/browser/chrome_bridge.h"

namespace mivo::chrome_actions {

using V = RuleLoggerLoggedValue;

/// The returned value at `index`, when there is one.
inline std::optional<QString> returned(const BrowserScriptResult& result, qsizetype index) {
    if (index < 0 || index >= result.returnedValues.size()) {
        return std::nullopt;
    }
    return result.returnedValues[index];
}

/// The integer at `index`, when there is one.
inline std::optional<qint64> returnedInteger(const BrowserScriptResult& result, qsizetype index) {
    const std::optional<QString> text = returned(result, index);
    return text ? parseDecimalInteger(*text) : std::nullopt;
}

/// "apiReturned": the result's object when the script ran, else "not_called".
inline V apiReturned(const BrowserScriptResult& result) {
    return result.apiCalled ? chromeAPIReturnedDetails(result) : V::string(QStringLiteral("not_called"));
}

/// The keys every request of a Chrome action logs.
inline RuleLoggerDetails requestDetails(const QString& operation, const BrowserScriptResult& result,
                                        V request, V verification, V target = chromeTargetDetails()) {
    return {
        {QStringLiteral("operation"), V::string(operation)},
        {QStringLiteral("apiCalled"), V::boolean(result.apiCalled)},
        {QStringLiteral("apiReturned"), apiReturned(result)},
        {QStringLiteral("target"), std::move(target)},
        {QStringLiteral("request"), std::move(request)},
        {QStringLiteral("verification"), std::move(verification)},
    };
}

inline RuleLoggerReason reason(const char* code) { return {QString::fromLatin1(code), {}}; }

inline QString latin(const char* text) { return QString::fromLatin1(text); }

} // namespace mivo::chrome_actions
