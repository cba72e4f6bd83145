#pragma once

#include "engine/actions/rule_text_composition_resolution.h"

#include <QList>
#include <QString>

namespace mivo {

/// The JavaScript source of a composed script: typed text stays as the user wrote it, and each
/// variable's text enters as a JSON string literal, so that a value can never become program
/// text in the page ("a \"b\"" for a value `a "b"`).
QString composeJavaScriptSource(const QList<RuleResolvedTextFragment>& fragments);

/// The page-side envelope around `source`: it decodes the source from Base64 (UTF-8), evaluates
/// it, and answers one JSON object: {"status": "success", "result"}, {"status":
/// "result_too_large"} past `maximumResultLength` characters, or {"status": "error", "errorName"}.
QString javaScriptEnvelope(const QString& source, qint64 maximumResultLength);

} // namespace mivo
