#include "model/catalog/definition_conventions.h"
#include "model/catalog/trigger_definitions.h"
#include "model/catalog/trigger_keys.h"

namespace mivo {

using namespace Qt::StringLiterals;

void appendScriptTriggers(QList<RuleComponentDefinition>& definitions) {
    // The calling script names the rule; what it passes arrives with the call, so these
    // triggers have no parameters.
    const auto scriptTrigger = [](qint64 sortOrder, const RuleDefinitionTexts& texts) {
        return definedComponent(RuleComponentKind::trigger, RuleCategories::script(), sortOrder, texts);
    };
    definitions.append(scriptTrigger(1, {TriggerKeys::scriptAppleScript,
                                         u"AppleScript"_s,
                                         u"Runs when an AppleScript calls this Rule."_s,
                                         u"An AppleScript calls this Rule."_s,
                                         {u"applescript"_s, u"script"_s, u"osascript"_s, u"call"_s}}));
    definitions.append(scriptTrigger(2, {TriggerKeys::scriptPython,
                                         u"Python Script"_s,
                                         u"Runs when a Python script calls this Rule."_s,
                                         u"A Python script calls this Rule."_s,
                                         {u"python"_s, u"script"_s, u"osascript"_s, u"call"_s}}));
    definitions.append(
        scriptTrigger(3, {TriggerKeys::scriptShell,
                          u"Shell Script"_s,
                          u"Runs when a shell script calls this Rule."_s,
                          u"A shell script calls this Rule."_s,
                          {u"shell"_s, u"bash"_s, u"zsh"_s, u"script"_s, u"osascript"_s, u"call"_s}}));
}

} // namespace mivo
