#include "app/application.h"
#include "app/component_registration.h"
#include "store/rule_store.h"
#include "support/task_helpers.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace mivo::test {
namespace {

// Mivo as it runs on Linux: a component is unsupported only for a feature the README names as
// missing, and every other one has the handler or provider that runs it.
TEST(ComponentRegistrationOnLinux, EveryComponentIsServedOrUnsupportedForAMissingFeature) {
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        GTEST_SKIP() << "needs an X display (the test command provides one)";
    }
    QTemporaryDir home;
    for (const char* name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"}) {
        qputenv(name, QDir(home.path()).filePath(QString::fromLatin1(name)).toUtf8());
    }
    Application application(PlatformBackend::Linux, QStringList{"mivo"});
    application.start();
    RuleStoreComposition& composition = application.composition();
    ASSERT_TRUE(detail::spinUntil(
        [&] { return composition.store().loadState() == RuleStore::LoadState::loaded; }, 20000ms));

    qsizetype unsupported = 0;
    for (const RuleComponentDefinition& definition : composition.catalog().definitions()) {
        unsupported += definition.availability == RuleComponentAvailability::unsupported ? 1 : 0;
    }
    EXPECT_GT(unsupported, 0) << "AppleScript and Shortcuts have no Linux counterpart";
    EXPECT_EQ(unservedComponents(composition), QStringList{});
}

} // namespace
} // namespace mivo::test
