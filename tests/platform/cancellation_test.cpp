#include "platform/cancellation_token.h"
#include "platform/rule_coded_error.h"

#include <gtest/gtest.h>

using mivo::CancellationSource;
using mivo::CancellationToken;

TEST(Cancellation, CallbacksRunOnceAndOnlyWhileRegistered) {
    CancellationSource source;
    int kept = 0;
    int dropped = 0;
    auto keep = source.token().onCancel([&] { ++kept; });
    {
        auto drop = source.token().onCancel([&] { ++dropped; });
    }
    source.cancel();
    source.cancel();
    EXPECT_EQ(kept, 1);
    EXPECT_EQ(dropped, 0);
    int late = 0;
    auto afterwards = source.token().onCancel([&] { ++late; });
    EXPECT_EQ(late, 1) << "registering on a fired token runs the callback at once";
}

TEST(Cancellation, ChildSourceFollowsItsParentButNotTheOtherWay) {
    CancellationSource parent;
    CancellationSource child(parent.token());
    CancellationSource sibling(parent.token());
    sibling.cancel();
    EXPECT_FALSE(parent.isCancelled());
    EXPECT_FALSE(child.isCancelled());
    parent.cancel();
    EXPECT_TRUE(child.token().isCancelled());
}

TEST(Cancellation, DefaultTokenNeverFiresAndThrowIfCancelledThrowsCodedError) {
    CancellationToken none;
    EXPECT_FALSE(none.canBeCancelled());
    EXPECT_NO_THROW(none.throwIfCancelled());
    CancellationSource source;
    source.cancel();
    try {
        source.token().throwIfCancelled();
        FAIL() << "expected a cancellation error";
    } catch (const mivo::RuleCodedError& error) {
        EXPECT_EQ(error.code(), "cancelled");
    }
}

TEST(Cancellation, CallbackMayDropAnotherRegistration) {
    CancellationSource source;
    mivo::CancellationRegistration second;
    int secondCalls = 0;
    auto first = source.token().onCancel([&] { second.reset(); });
    second = source.token().onCancel([&] { ++secondCalls; });
    EXPECT_NO_FATAL_FAILURE(source.cancel());
    EXPECT_LE(secondCalls, 1);
}
