#pragma once

#include "model/presentation/value_renderers.h"

#include <QString>

namespace mivo {

/// The texts of the inline script editor, decided without widgets.
namespace RuleScriptEditorText {

/// The one-line preview of a stored script: its text with white space collapsed, cut to 33
/// characters and "..." past 36; the parameter's title for a blank script.
RulePreviewText preview(const QString& script, const QString& title);

/// The grey hint over an empty draft: a shell script for "Shell Script", else an AppleScript.
QString exampleText(const QString& languageTitle);
/// The language's name, with " *" while the draft differs from the stored script.
QString heading(const QString& languageTitle, const QString& draft, const QString& stored);

} // namespace RuleScriptEditorText

} // namespace mivo
