#include "model/catalog/trigger_keys.h"
#include "ui/component_views/rule_script_trigger_snippet.h"

#include <gtest/gtest.h>

namespace mivo {
namespace {

const QString kProgram = QStringLiteral("/opt/mivo/bin/mivo");
const QUuid kRule(QStringLiteral("3F2504E0-4F89-11D3-9A0C-0305E82C3301"));

TEST(ScriptTriggerSnippet, TextsByKeyForARuleAndWithoutOne) {
    struct Case {
        const char* key;
        std::optional<QUuid> rule;
        const char* expected;
    };
    const QList<Case> cases = {
        {TriggerKeys::scriptShell.data(), kRule,
         "'/opt/mivo/bin/mivo' trigger --kind shell \"3f2504e0-4f89-11d3-9a0c-0305e82c3301\""},
        {TriggerKeys::scriptShell.data(), std::nullopt,
         "'/opt/mivo/bin/mivo' trigger --kind shell \"rule-id\""},
        {TriggerKeys::scriptAppleScript.data(), kRule,
         "'/opt/mivo/bin/mivo' trigger --kind apple-script \"3f2504e0-4f89-11d3-9a0c-0305e82c3301\""},
        {TriggerKeys::scriptAppleScript.data(), std::nullopt,
         "'/opt/mivo/bin/mivo' trigger --kind apple-script \"rule-id\""},
        {TriggerKeys::scriptPython.data(), kRule,
         "import subprocess\nsubprocess.run([\n    \"/opt/mivo/bin/mivo\", \"trigger\",\n    \"--kind\", "
         "\"python\", "
         "\"3f2504e0-4f89-11d3-9a0c-0305e82c3301\"\n], check=True)"},
        {TriggerKeys::scriptPython.data(), std::nullopt,
         "import subprocess\nsubprocess.run([\n    \"/opt/mivo/bin/mivo\", \"trigger\",\n    \"--kind\", "
         "\"python\", "
         "\"rule-id\"\n], check=True)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        const std::optional<QString> snippet = scriptTriggerSnippet(c.key, c.rule, kProgram);
        ASSERT_TRUE(snippet);
        EXPECT_EQ(*snippet, QString::fromUtf8(c.expected));
        EXPECT_FALSE(snippet->endsWith(QLatin1Char('\n')));
    }
}

TEST(ScriptTriggerSnippet, OtherKeysHaveNone) {
    for (const char* key : {"trigger.hotkey.pressed", "action.script.shell", "trigger.script", ""}) {
        EXPECT_FALSE(scriptTriggerSnippet(key, kRule, kProgram)) << key;
    }
}

TEST(ScriptTriggerSnippet, QuotesInTheProgramPathStayInsideOneArgument) {
    const QString program = QStringLiteral("/tmp/it's \"odd\"\\dir/mivo");
    EXPECT_EQ(*scriptTriggerSnippet(TriggerKeys::scriptShell, std::nullopt, program),
              QStringLiteral("'/tmp/it'\\''s \"odd\"\\dir/mivo' trigger --kind shell \"rule-id\""));
    EXPECT_TRUE(scriptTriggerSnippet(TriggerKeys::scriptPython, std::nullopt, program)
                    ->contains(QStringLiteral("\"/tmp/it's \\\"odd\\\"\\\\dir/mivo\", \"trigger\"")));
}

} // namespace
} // namespace mivo
