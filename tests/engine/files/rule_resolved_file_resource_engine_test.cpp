#include "../actions/action_test_fixture.h"
#include "engine/files/rule_resolved_file_resource.h"
#include "support/task_helpers.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace mivo {
namespace {

using test::ActionRuleFixture;
using test::runTask;
using Case = RuleFileResourceResolutionError::Case;
using Kind = RuleResolvedFileResource::Kind;

RuleAvailableVariable commonVariable(const char* key, RuleValueSchema schema) {
    RuleAvailableVariable variable;
    variable.reference = ActionRuleFixture::commonReference(key);
    variable.schema = std::move(schema);
    return variable;
}

/// A home folder of the test's own holding "a.txt" and "Folder", and common variables of
/// path and other schemas.
class FileResolutionTest : public ::testing::Test {
protected:
    QTemporaryDir home;
    QByteArray savedHome = qgetenv("HOME");
    QString savedCurrent = QDir::currentPath();
    ActionRuleFixture fixture;
    RuleComponentValue::Dictionary values{
        {QStringLiteral("common.test-path"), RuleComponentValue::string(QStringLiteral(" ~/a.txt \n"))},
        {QStringLiteral("common.test-folder"), RuleComponentValue::string(QStringLiteral("~/Folder"))},
        {QStringLiteral("common.test-number"), RuleComponentValue::number(1)},
    };
    RuleVariableScope scope = test::commonScope({
        commonVariable("common.test-path", RuleValueSchema::filePath()),
        commonVariable("common.test-folder", RuleValueSchema::fileOrFolderPath()),
        commonVariable("common.test-number", RuleValueSchema::fileOrFolderPath()),
        commonVariable("common.test-empty", RuleValueSchema::filePath()),
        commonVariable("common.test-text", RuleValueSchema::text()),
    });

    void SetUp() override {
        ASSERT_TRUE(home.isValid());
        qputenv("HOME", home.path().toUtf8());
        QFile file(home.filePath(QStringLiteral("a.txt")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_TRUE(QDir(home.path()).mkpath(QStringLiteral("Folder")));
        ASSERT_TRUE(QDir(home.path()).mkpath(QStringLiteral("docs")));
        QFile relative(home.filePath(QStringLiteral("docs/a.txt")));
        ASSERT_TRUE(relative.open(QIODevice::WriteOnly));
        // A relative path would find this file through the working folder; it must not.
        QDir::setCurrent(home.path());
    }
    void TearDown() override {
        qputenv("HOME", savedHome);
        QDir::setCurrent(savedCurrent);
    }

    RuleActionVariableResolver resolver() {
        RuleActionContext made = fixture.context();
        made.commonVariableResolver.valueProvider = [this](const QString& key, const QDateTime&) {
            const auto found = values.find(key);
            return found == values.end() ? std::nullopt : std::optional(found->second);
        };
        return RuleActionVariableResolver::withScope(made, scope, {});
    }

    static RuleFileResourceConfiguration typed(const QString& path) {
        return {RuleFileResourceSource::selected, path, std::nullopt};
    }
    static RuleFileResourceConfiguration fromVariable(std::optional<const char*> key) {
        RuleFileResourceConfiguration configuration{RuleFileResourceSource::variable, {}, std::nullopt};
        if (key) {
            configuration.variable = ActionRuleFixture::commonReference(*key);
        }
        return configuration;
    }

    RuleResolvedFileResource resolve(RuleFileResourceConfiguration configuration,
                                     std::optional<Kind> expected, bool withResolver = true) {
        std::optional<RuleActionVariableResolver> maybe;
        if (withResolver) {
            maybe = resolver();
        }
        return runTask(
            RuleResolvedFileResource::resolve(std::move(configuration), std::move(maybe), expected));
    }

    std::optional<Case> failure(RuleFileResourceConfiguration configuration, std::optional<Kind> expected,
                                bool withResolver = true) {
        try {
            resolve(std::move(configuration), expected, withResolver);
        } catch (const RuleFileResourceResolutionError& error) {
            return error.kind();
        }
        return std::nullopt;
    }
};

TEST_F(FileResolutionTest, TypedPathsAreTrimmedExpandedAndChecked) {
    const RuleResolvedFileResource file = resolve(typed(QStringLiteral(" ~/a.txt ")), Kind::file);
    EXPECT_EQ(file.path(), home.path() + QStringLiteral("/a.txt"));
    EXPECT_EQ(file.kind, Kind::file);
    EXPECT_EQ(file.source, QStringLiteral("selected"));

    for (const std::optional<Kind> expected : {std::optional(Kind::folder), std::optional<Kind>()}) {
        const RuleResolvedFileResource folder = resolve(typed(QStringLiteral("\t~/Folder\n")), expected);
        EXPECT_EQ(folder.kind, Kind::folder);
        EXPECT_EQ(folder.url, QUrl::fromLocalFile(home.path() + QStringLiteral("/Folder/")));
        EXPECT_EQ(rawValue(folder.kind), QStringLiteral("folder"));
    }

    struct Failure {
        const char* path;
        std::optional<Kind> expected;
        Case error;
    };
    const Failure failures[] = {
        {"docs/a.txt", std::nullopt, Case::resourceUnavailable}, // relative: never the working folder
        {"   ", std::nullopt, Case::resourceUnavailable},
        {"~/missing.txt", Kind::file, Case::resourceUnavailable},
        {"~/Folder", Kind::file, Case::resourceTypeMismatch},
        {"~/a.txt", Kind::folder, Case::resourceTypeMismatch},
    };
    for (const Failure& f : failures) {
        EXPECT_EQ(failure(typed(QString::fromUtf8(f.path)), f.expected), f.error) << f.path;
    }
}

TEST_F(FileResolutionTest, VariablesGiveTextPathsOfAFittingSchema) {
    const RuleResolvedFileResource file = resolve(fromVariable("common.test-path"), Kind::file);
    EXPECT_EQ(file.path(), home.path() + QStringLiteral("/a.txt"));
    EXPECT_EQ(file.source, QStringLiteral("variable"));
    EXPECT_EQ(resolve(fromVariable("common.test-folder"), std::nullopt).kind, Kind::folder);

    struct Failure {
        std::optional<const char*> key;
        std::optional<Kind> expected;
        bool withResolver;
        Case error;
    };
    const Failure failures[] = {
        {std::nullopt, Kind::file, true, Case::variableUnavailable},
        {"common.test-path", Kind::file, false, Case::variableUnavailable},
        {"common.not-in-scope", Kind::file, true, Case::variableUnavailable},
        {"common.test-path", Kind::folder, true, Case::resourceTypeMismatch}, // a file path schema
        {"common.test-text", Kind::file, true, Case::resourceTypeMismatch},
        {"common.test-empty", Kind::file, true, Case::resourceTypeMismatch},
        {"common.test-number", std::nullopt, true, Case::resourceTypeMismatch},
    };
    for (const Failure& f : failures) {
        EXPECT_EQ(failure(fromVariable(f.key), f.expected, f.withResolver), f.error)
            << f.key.value_or("none");
    }
}

TEST_F(FileResolutionTest, ACancelledRunChecksNothing) {
    CancellationSource source;
    source.cancel();
    EXPECT_THROW(runTask(RuleResolvedFileResource::resolve(typed(QStringLiteral("~/a.txt")), std::nullopt,
                                                           std::nullopt, source.token())),
                 CancellationError);
}

} // namespace
} // namespace mivo
