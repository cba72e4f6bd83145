#include "engine/triggers/rule_trigger_event.h"
#include "engine/triggers/rule_trigger_reconcile_failure.h"
#include "engine/triggers/rule_trigger_reconcile_outcome.h"
#include "model/catalog/trigger_keys.h"

#include <QDateTime>
#include <gtest/gtest.h>
#include <stdexcept>

namespace mivo {
namespace {

using V = RuleComponentValue;
using L = RuleLoggerLoggedValue;

const RuleComponentKey launch(TriggerKeys::appLaunch);

TEST(RuleTriggerEvent, QualifiesPayloadNamesAndLogsItsKeyWithoutTexts) {
    const RuleTriggerSubscriptionKey key{launch, QStringLiteral("name=s:Secret\\&Text")};
    const auto event = RuleTriggerEvent::make(
        launch, key, QDateTime(QDate(2024, 1, 1), QTime(9, 0), Qt::UTC),
        {{QStringLiteral("appName"), V::string(QStringLiteral("Mail"))},
         {QStringLiteral("trigger.application-window.app-launch.bundleID"), V::string(QStringLiteral("m"))}},
        {{QStringLiteral("event"), L::string(QStringLiteral("mine"))},
         {QStringLiteral("extra"), L::integer(1)}});

    EXPECT_EQ(event.payload.values,
              (V::Dictionary{{QStringLiteral("trigger.application-window.app-launch.appName"),
                              V::string(QStringLiteral("Mail"))},
                             {QStringLiteral("trigger.application-window.app-launch.bundleID"),
                              V::string(QStringLiteral("m"))}}));
    EXPECT_EQ(event.diagnosticDetails.at(QStringLiteral("extra")), L::integer(1));
    const auto* entry = event.diagnosticDetails.at(QStringLiteral("event")).asObject();
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->at(QStringLiteral("source")), L::string(QStringLiteral("providerAsyncStream")));
    EXPECT_EQ(entry->at(QStringLiteral("componentKey")), L::string(launch.rawValue()));
    const auto* subscription = entry->at(QStringLiteral("subscription")).asObject();
    ASSERT_TRUE(subscription);
    EXPECT_EQ(subscription->at(QStringLiteral("signatureUTF8ByteLength")),
              L::integer(key.signature.toUtf8().size()));
    const auto* parameters = subscription->at(QStringLiteral("configuredParameters")).asObject();
    ASSERT_TRUE(parameters);
    EXPECT_EQ(parameters->at(QStringLiteral("name")), L::redacted(V::string(QStringLiteral("secret&text"))));
    EXPECT_EQ(parameters->at(QStringLiteral("name")).asString(), nullptr);

    const RuleTriggerSubscriptionKey bare{launch, QString()};
    EXPECT_EQ(bare.logDetails({}),
              (RuleLoggerDetails{{QStringLiteral("componentKey"), L::string(launch.rawValue())},
                                 {QStringLiteral("signatureUTF8ByteLength"), L::integer(0)},
                                 {QStringLiteral("configuredParameters"), L::object({})}}));
}

TEST(RuleTriggerReconcileFailure, DetailsNameTheProviderAndTheUnderlyingError) {
    const auto plain = RuleTriggerReconcileFailure::providerNotRegistered(launch);
    EXPECT_EQ(plain.details().keys(), (QStringList{"operation", "source"}));
    EXPECT_EQ(plain.details()
                  .value(QStringLiteral("source"))
                  .toObject()
                  .value(QStringLiteral("provider"))
                  .toString(),
              launch.rawValue());

    const auto wrapped = RuleTriggerReconcileFailure::providerReconcileFailed(
        launch, std::make_exception_ptr(std::runtime_error("No observer.")), std::source_location::current());
    EXPECT_EQ(wrapped.code(), u"provider_reconcile_failed");
    EXPECT_EQ(wrapped.message(), u"No observer.");
    EXPECT_EQ(wrapped.details().keys(), (QStringList{"apiReturned", "operation", "source"}));
    EXPECT_EQ(wrapped.details()
                  .value(QStringLiteral("apiReturned"))
                  .toObject()
                  .value(QStringLiteral("status"))
                  .toString(),
              u"failed");
    EXPECT_NE(wrapped, RuleTriggerReconcileFailure(launch, wrapped.code(), wrapped.message()));
}

TEST(RuleTriggerReconcileOutcome, ReadsOnlyTheThreeStatusTexts) {
    EXPECT_EQ(reconcileStatusFromRawValue(QStringLiteral("active")),
              RuleTriggerReconcileOutcome::Status::active);
    EXPECT_EQ(reconcileStatusFromRawValue(QStringLiteral("inactive")),
              RuleTriggerReconcileOutcome::Status::inactive);
    EXPECT_EQ(reconcileStatusFromRawValue(QStringLiteral("failed")),
              RuleTriggerReconcileOutcome::Status::failed);
    EXPECT_EQ(reconcileStatusFromRawValue(QStringLiteral("Active")), std::nullopt);
    EXPECT_EQ(reconcileStatusFromRawValue(QString()), std::nullopt);
}

} // namespace
} // namespace mivo
