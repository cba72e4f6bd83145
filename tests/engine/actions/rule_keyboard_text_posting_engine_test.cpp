#include "engine/actions/rule_keyboard_text_posting.h"
#include "platform/sim/simulated_input_injector.h"
#include "support/task_helpers.h"

#include <gtest/gtest.h>

namespace mivo {
namespace {

using test::runTask;
using Error = RuleKeyboardEventPostingError;

std::optional<Error::Case> failureOf(QCoro::Task<void> task) {
    try {
        runTask(std::move(task));
    } catch (const Error& error) {
        return error.kind();
    }
    return std::nullopt;
}

TEST(PostUnicodeText, TypesTheWholeTextOnceAndMapsFailures) {
    SimulatedInputInjector injector;
    runTask(postUnicodeText(QStringLiteral("h\u00e9llo \u2713"), &injector));
    runTask(postUnicodeText(QString(), &injector));
    EXPECT_EQ(injector.typedTexts(), (QStringList{QStringLiteral("h\u00e9llo \u2713"), QString()}));

    EXPECT_EQ(failureOf(postUnicodeText(QStringLiteral("x"), nullptr)), Error::Case::eventSourceUnavailable);
    injector.setFailure(InputInjectionError::Case::unavailable);
    EXPECT_EQ(failureOf(postUnicodeText(QStringLiteral("x"), &injector)),
              Error::Case::eventSourceUnavailable);
    injector.setFailure(InputInjectionError::Case::failed);
    EXPECT_EQ(failureOf(postUnicodeText(QStringLiteral("x"), &injector)), Error::Case::eventCreationFailed);
}

} // namespace
} // namespace mivo
