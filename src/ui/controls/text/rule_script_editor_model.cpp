#include "ui/controls/text/rule_script_editor_model.h"

namespace mivo::RuleScriptEditorText {

RulePreviewText preview(const QString& script, const QString& title) {
    return truncatedPreviewText(RuleComponentValue::string(script), title);
}

QString exampleText(const QString& languageTitle) {
    if (languageTitle == u"Shell Script") {
        return QStringLiteral("#!/bin/sh\necho \"Hello from Mivo\"");
    }
    return QStringLiteral("tell application \"Finder\"\n    activate\nend tell");
}

QString heading(const QString& languageTitle, const QString& draft, const QString& stored) {
    return draft == stored ? languageTitle : languageTitle + QStringLiteral(" *");
}

} // namespace mivo::RuleScriptEditorText
