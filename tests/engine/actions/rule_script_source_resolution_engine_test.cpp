#include "engine/actions/rule_action_execution_error.h"
#include "engine/actions/rule_script_source_resolution.h"
#include "support/task_helpers.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace mivo {
namespace {

using test::runTask;
using Case = RuleScriptSourceResolutionError::Case;

class ScriptSourceTest : public ::testing::Test {
protected:
    QTemporaryDir folder;

    QString write(const QString& name, const QByteArray& bytes) {
        const QString path = folder.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }

    static RuleScriptSourceConfiguration file(const QString& path) {
        return {RuleScriptSourceMode::file, {}, path, true};
    }

    std::variant<RuleResolvedScriptSource, RuleScriptSourceResolutionError>
    resolve(const RuleScriptSourceConfiguration& source,
            RuleScriptFileFormat format = RuleScriptFileFormat::shellScript) {
        try {
            return runTask(resolveScriptSource(source, format));
        } catch (const RuleScriptSourceResolutionError& error) {
            return error;
        }
    }

    QString messageOf(const RuleScriptSourceConfiguration& source,
                      RuleScriptFileFormat format = RuleScriptFileFormat::shellScript) {
        const auto result = resolve(source, format);
        const auto* error = std::get_if<RuleScriptSourceResolutionError>(&result);
        EXPECT_NE(error, nullptr);
        if (error == nullptr) {
            return {};
        }
        EXPECT_EQ(error->code(), QStringLiteral("script_source_unavailable"));
        return error->message();
    }
};

TEST_F(ScriptSourceTest, TextScriptsKeepTheirBlanksButMayNotBeBlank) {
    EXPECT_EQ(messageOf({RuleScriptSourceMode::text, QStringLiteral(" \n\t "), {}, true}),
              QStringLiteral("The script source is empty."));
    const auto kept = resolve({RuleScriptSourceMode::text, QStringLiteral("  echo é\n"), {}, true});
    EXPECT_EQ(std::get<RuleResolvedScriptSource>(kept),
              (RuleResolvedScriptSource{QStringLiteral("  echo é\n"), 10}));
    EXPECT_EQ(messageOf({RuleScriptSourceMode::text, QStringLiteral("echo"), {}, false}),
              QStringLiteral("The script source mode is unsupported."));
}

TEST_F(ScriptSourceTest, FilesAreCheckedForFormatSizeAndEncoding) {
    const QByteArray limit(1048576, 'a');
    const auto atLimit = resolve(file(write(QStringLiteral("limit.sh"), limit)));
    ASSERT_TRUE(std::holds_alternative<RuleResolvedScriptSource>(atLimit));
    EXPECT_EQ(std::get<RuleResolvedScriptSource>(atLimit).byteCount, 1048576);

    EXPECT_EQ(messageOf(file(write(QStringLiteral("over.sh"), limit + 'a'))),
              QStringLiteral("The script file exceeds the 1 MiB limit."));
    EXPECT_EQ(messageOf(file(write(QStringLiteral("notes.txt"), "echo"))),
              QStringLiteral("The script file format is unsupported."));
    EXPECT_EQ(messageOf(file(write(QStringLiteral("bytes.sh"), QByteArray("echo \xff\xfe", 7)))),
              QStringLiteral("The script file is not valid UTF-8 text."));
    EXPECT_EQ(messageOf(file(write(QStringLiteral("blank.sh"), " \n"))),
              QStringLiteral("The script source is empty."));
    EXPECT_EQ(messageOf(file(folder.filePath(QStringLiteral("missing.sh")))),
              QStringLiteral("The script file is unavailable."));

    const auto apple =
        resolve(file(write(QStringLiteral("x.AppleScript"), "beep")), RuleScriptFileFormat::appleScript);
    EXPECT_EQ(std::get<RuleResolvedScriptSource>(apple).text, QStringLiteral("beep"));
}

TEST(ScriptActionRuntimeConfiguration, ReadsTheFourParametersAndRefusesAnOutOfRangeTimeout) {
    const RuleComponentKey key(QStringLiteral("action.run-shell-script"));
    RuleTypedConfiguration typed{{
        {QStringLiteral("script"),
         RuleScriptSourceConfiguration{RuleScriptSourceMode::text, "echo", {}, true}.componentValue()},
        {QStringLiteral("timeout"), RuleComponentValue::integer(30)},
        {QStringLiteral("stopsFlowWhenUnsuccessful"), RuleComponentValue::boolean(true)},
    }};
    const auto read = RuleScriptActionRuntimeConfiguration::make(typed, key);
    EXPECT_EQ(read.source.text, QStringLiteral("echo"));
    EXPECT_EQ(read.timeout, 30.0);
    EXPECT_TRUE(read.stopsFlowWhenUnsuccessful);
    EXPECT_TRUE(read.inputs.fragments.empty());

    typed.values[QStringLiteral("timeout")] = RuleComponentValue::number(86400.5);
    try {
        RuleScriptActionRuntimeConfiguration::make(typed, key);
        ADD_FAILURE() << "the timeout is out of range";
    } catch (const RuleActionExecutionError& error) {
        EXPECT_EQ(error.code(), QStringLiteral("action_missing_parameter"));
        EXPECT_EQ(error.name(), QStringLiteral("timeout"));
    }
}

TEST(ScriptSourceLogDetails, NamesTheModeAndNoByteCount) {
    const RuleLoggerLoggedValue details = scriptSourceLogDetails(RuleScriptSourceMode::file, true);
    EXPECT_EQ(details, RuleLoggerLoggedValue::object(
                           {{QStringLiteral("mode"), RuleLoggerLoggedValue::string("script-file")},
                            {QStringLiteral("byteCount"), RuleLoggerLoggedValue::null()}}));
    EXPECT_EQ(
        scriptSourceLogDetails(RuleScriptSourceMode::file, false),
        RuleLoggerLoggedValue::object({{QStringLiteral("mode"), RuleLoggerLoggedValue::string("invalid")},
                                       {QStringLiteral("byteCount"), RuleLoggerLoggedValue::null()}}));
}

} // namespace
} // namespace mivo
