#include "platform/reader_names.h"

#include <gtest/gtest.h>
#include <source_location>

namespace mivo {

namespace {

struct NamedError {};

struct Sample {
    std::source_location inLambda() const {
        return [](int, long) {
            return std::source_location::current();
        }(1, 2);
    }
};

} // namespace

TEST(ReaderNames, FunctionSignaturesReadAsClassAndFunction) {
    const struct {
        const char* signature;
        const char* reader;
    } cases[] = {
        {"QCoro::Task<mivo::RuleActionExecutionResult> mivo::RunShellScriptActionHandler::execute("
         "mivo::RuleActionContext) const",
         "RunShellScriptActionHandler::execute"},
        {"mivo::RunShellScriptActionHandler::RunShellScriptActionHandler(std::shared_ptr<mivo::"
         "RuleActionProcessRunner>)::<lambda(int, qint64)>",
         "RunShellScriptActionHandler::RunShellScriptActionHandler"},
        {"mivo::A::f(std::shared_ptr<int>, int (*)(int)) const::<lambda(int, long int)>::<lambda()>", "A::f"},
        {"std::map<int, int> mivo::A::g(std::source_location) const &&", "A::g"},
        {"void mivo::A::t(T) [with T = mivo::{anonymous}::Q]", "A::t"},
        {"void mivo::Holder<mivo::Rule>::store(const T&) [with T = int]", "Holder::store"},
        {"bool mivo::A::operator==(const mivo::A&) const", "A::operator=="},
        {"void mivo::{anonymous}::describe()", "describe"},
        {"int main()", "main"},
        {"void std::thread::join()", "std::thread::join"},
        // Not a signature: kept as it came.
        {"top level", "top level"},
        {"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(readerFunctionName(c.signature), QString::fromUtf8(c.reader)) << c.signature;
    }
}

TEST(ReaderNames, ALambdaNamesTheFunctionAroundIt) {
    EXPECT_EQ(readerFunctionName(Sample{}.inLambda().function_name()), QStringLiteral("Sample::inLambda"));
}

TEST(ReaderNames, TypesLoseOnlyTheProgramsNamespaces) {
    const struct {
        const char* qualified;
        const char* reader;
    } cases[] = {
        {"mivo::RunShellScriptError", "RunShellScriptError"},
        {"mivo::{anonymous}::LocalError", "LocalError"},
        {"mivo::RuleRepositoryError::Kind", "RuleRepositoryError::Kind"},
        {"std::vector<mivo::Rule, std::allocator<mivo::Rule> >", "std::vector<Rule, std::allocator<Rule> >"},
        {"std::system_error", "std::system_error"},
        {"notmivo::Error", "notmivo::Error"},
        {"unknown", "unknown"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(readerTypeName(QString::fromUtf8(c.qualified)), QString::fromUtf8(c.reader)) << c.qualified;
    }
    EXPECT_EQ(readerTypeName(qualifiedTypeName(typeid(NamedError))), QStringLiteral("NamedError"));
}

} // namespace mivo
