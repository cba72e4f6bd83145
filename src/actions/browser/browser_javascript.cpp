#include "actions/browser/browser_javascript.h"

#include "model/json/json_writer.h"

#include <QJsonValue>

namespace mivo {

QString composeJavaScriptSource(const QList<RuleResolvedTextFragment>& fragments) {
    QString source;
    for (const RuleResolvedTextFragment& fragment : fragments) {
        if (fragment.source == RuleTextFragmentSource::variable) {
            source += QString::fromUtf8(writeJson(QJsonValue(fragment.text), JsonLayout::Compact));
        } else {
            source += fragment.text;
        }
    }
    return source;
}

QString javaScriptEnvelope(const QString& source, qint64 maximumResultLength) {
    const QString encoded = QString::fromLatin1(source.toUtf8().toBase64());
    return QStringLiteral(R"((() => {
    const source = new TextDecoder().decode(
        Uint8Array.from(atob(")") +
           encoded + QStringLiteral(R"("), character => character.charCodeAt(0))
    );
    try {
        const value = (0, eval)(source);
        const result = value === undefined || value === null ? "" : String(value);
        if (result.length > )") +
           QString::number(maximumResultLength) + QStringLiteral(R"() {
            return JSON.stringify({ status: "result_too_large" });
        }
        return JSON.stringify({ status: "success", result });
    } catch (error) {
        const errorName = error && typeof error.name === "string"
            ? error.name.slice(0, 100)
            : "Error";
        return JSON.stringify({ status: "error", errorName });
    }
})())");
}

} // namespace mivo
