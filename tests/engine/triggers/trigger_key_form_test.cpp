#include "engine/triggers/folder_contents_changed_trigger_support.h"
#include "engine/triggers/rule_trigger_reconcile_failure.h"
#include "engine/triggers/typed_string_trigger_support.h"
#include "model/catalog/trigger_keys.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace mivo {
using namespace Qt::StringLiterals;
namespace {

using Dictionary = RuleComponentValue::Dictionary;
using V = RuleComponentValue;

V text(const char* s) { return V::string(QString::fromUtf8(s)); }

template <typename Parse> QString failureOf(Parse parse) {
    try {
        parse();
    } catch (const RuleTriggerReconcileFailure& failure) {
        return failure.componentKey().rawValue() + u' ' + failure.code() + u' ' + failure.message();
    }
    return QStringLiteral("no failure");
}

TEST(TypedStringTriggerSupport, ParsingReportsTheFirstProblem) {
    const QString prefix = QStringLiteral("trigger.input.text-typed trigger_configuration_invalid ");
    const std::vector<std::pair<Dictionary, QString>> cases = {
        {{}, prefix + u"The typed-string target is unavailable."_s},
        {{{"strings", V::integer(1)}, {"matchCase", text("exact")}},
         prefix + u"The typed-string target is unavailable."_s},
        {{{"strings", text(" \n ")}}, prefix + u"The typed-string target is empty."_s},
        {{{"strings", text("hi")}}, prefix + u"The typed-string case mode is unsupported."_s},
        {{{"strings", text("hi")}, {"matchCase", text("Exact")}},
         prefix + u"The typed-string case mode is unsupported."_s},
    };
    for (const auto& [values, expected] : cases) {
        EXPECT_EQ(failureOf([&] { TypedStringTriggerSupport::parseSubscription(values); }), expected);
    }
    const auto target = TypedStringTriggerSupport::parseSubscription(
        {{"strings", text("  Hé\n")}, {"matchCase", text("ignore")}});
    EXPECT_EQ(target.text, QStringLiteral("Hé"));
    EXPECT_EQ(target.matchCase, TypedStringMatchCase::ignore);
}

TEST(TypedStringTriggerSupport, SignaturesDecodeBackAndForeignTextsDoNot) {
    using Subscription = TypedStringTriggerSupport::Subscription;
    const QString signature =
        TypedStringTriggerSupport::subscriptionSignature(QStringLiteral("Hé"), TypedStringMatchCase::ignore);
    EXPECT_EQ(TypedStringTriggerSupport::decodeSubscription(signature),
              (Subscription{QStringLiteral("Hé"), QStringLiteral("hé"), TypedStringMatchCase::ignore}));
    for (const char* foreign :
         {"target:SGk=&match-case:exact&x",
          "target:SGk=", "match-case:exact&target:SGk=", "target:SG*k=&match-case:exact",
          "target:&match-case:exact", "target:/w==&match-case:exact", "target:SGk=&match-case:Ignore"}) {
        EXPECT_EQ(TypedStringTriggerSupport::decodeSubscription(QString::fromLatin1(foreign)), std::nullopt)
            << foreign;
    }
}

TEST(FolderContentsChangedTriggerSupport, NormalisesFoldersAndFilters) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("a/b")));
    const QString home = QDir::homePath();
    EXPECT_EQ(FolderContentsChangedTriggerSupport::normalizedFolderPath(QStringLiteral("  ~/Downloads/ \n")),
              home + u"/Downloads"_s);
    EXPECT_EQ(FolderContentsChangedTriggerSupport::normalizedFolderPath(QStringLiteral("~")), home);
    EXPECT_EQ(FolderContentsChangedTriggerSupport::normalizedFolderPath(QStringLiteral("/tmp//x/./y/")),
              QStringLiteral("/tmp/x/y"));
    // ".." stays as typed, even where the path exists: the watch resolves it after the links.
    EXPECT_EQ(FolderContentsChangedTriggerSupport::normalizedFolderPath(dir.path() + u"/a/./b/../"_s),
              dir.path() + u"/a/b/.."_s);
    EXPECT_EQ(FolderContentsChangedTriggerSupport::normalizedFolderPath(QStringLiteral("x/../y")), u"x/../y");
    EXPECT_EQ(FolderContentsChangedTriggerSupport::normalizedFolderPath(QStringLiteral(" \t")), QString());
    EXPECT_EQ(FolderContentsChangedTriggerSupport::normalizedChangeFilter(QStringLiteral(" Renamed\n")),
              u"renamed");
    EXPECT_EQ(FolderContentsChangedTriggerSupport::normalizedChangeFilter(QStringLiteral("modified")),
              std::nullopt);
}

TEST(FolderContentsChangedTriggerSupport, ParsingReportsTheFirstProblem) {
    const QString prefix =
        QStringLiteral("trigger.input.folder-contents-changed trigger_configuration_invalid ");
    const std::vector<std::pair<Dictionary, QString>> cases = {
        {{}, prefix + u"The monitored folder is unavailable."_s},
        {{{"folder", V::integer(3)}, {"change", text("added")}},
         prefix + u"The monitored folder is unavailable."_s},
        {{{"folder", text("  ")}, {"change", text("added")}}, prefix + u"The monitored folder is empty."_s},
        {{{"folder", text("/tmp")}}, prefix + u"The folder change filter is unsupported."_s},
        {{{"folder", text("/tmp")}, {"change", text("modified")}},
         prefix + u"The folder change filter is unsupported."_s},
    };
    for (const auto& [values, expected] : cases) {
        EXPECT_EQ(failureOf([&] { FolderContentsChangedTriggerSupport::parseSubscription(values); }),
                  expected);
    }
}

TEST(FolderContentsChangedTriggerSupport, SignaturesDecodeBackOnlyUnderTheirKey) {
    using Support = FolderContentsChangedTriggerSupport;
    const auto key = [](const QString& signature) {
        return RuleTriggerSubscriptionKey{Support::componentKey(), signature};
    };
    const auto good =
        key(Support::subscriptionSignature(QStringLiteral("/tmp/In Box"), QStringLiteral("renamed")));
    EXPECT_EQ(Support::decodeSubscription(good),
              (Support::Subscription{good, QStringLiteral("/tmp/In Box"), QStringLiteral("renamed")}));
    EXPECT_EQ(Support::decodeSubscription(
                  key(Support::subscriptionSignature(QStringLiteral("/a\u001Fb"), QStringLiteral("added")))),
              std::nullopt);
    EXPECT_EQ(
        Support::decodeSubscription(key(Support::subscriptionSignature(QString(), QStringLiteral("added")))),
        std::nullopt);
    EXPECT_EQ(Support::decodeSubscription(
                  RuleTriggerSubscriptionKey{RuleComponentKey(TriggerKeys::inputTextTyped), good.signature}),
              std::nullopt);
}

} // namespace
} // namespace mivo
