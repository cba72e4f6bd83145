#include "app/component_registration.h"
#include "app/composed_application.h"

namespace mivo::test {
namespace {

using ComponentRegistration = ComposedApplication;

// On the simulated desktop every feature exists, so every component must be served.
TEST_F(ComponentRegistration, EveryComponentOfTheCatalogueHasItsHandlerOrProvider) {
    RuleStoreComposition& composition = application->composition();
    ASSERT_GT(composition.catalog().definitions().size(), 100);
    EXPECT_EQ(unservedComponents(composition), QStringList{});
}

} // namespace
} // namespace mivo::test
