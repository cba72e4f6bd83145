#include "engine/records/rule_logger_error_info.h"
#include "logged_value_printer.h"
#include "storage/storage_file_error.h"

#include <cerrno>
#include <gtest/gtest.h>
#include <system_error>

using namespace mivo;

namespace {

using Value = RuleLoggerLoggedValue;

RuleLoggerErrorInfo describeCaught(const std::function<void()>& fail) {
    try {
        fail();
    } catch (const std::exception& error) {
        return RuleLoggerErrorInfo::make(error, std::nullopt);
    }
    ADD_FAILURE() << "nothing was thrown";
    return {};
}

/// Throws error `level` with errors level + 1 to `last` nested below it.
void throwChain(int level, int last) {
    const RuleCodedError error(QStringLiteral("e%1").arg(level), QStringLiteral("Error %1.").arg(level));
    if (level == last) {
        throw error;
    }
    try {
        throwChain(level + 1, last);
    } catch (...) {
        std::throw_with_nested(error);
    }
}

} // namespace

TEST(RuleLoggerErrorInfoTest, DescribesCodedAndErrnoErrors) {
    const RuleLoggerErrorInfo coded = describeCaught([] {
        throw RuleCodedError("rule_missing", "The rule is gone.", QJsonObject{{"ruleID", "R"}, {"n", 2.0}});
    });
    EXPECT_EQ(coded.type, QStringLiteral("mivo::RuleCodedError"));
    EXPECT_EQ(coded.stableCode, QStringLiteral("rule_missing"));
    EXPECT_EQ(coded.message, QStringLiteral("The rule is gone."));
    EXPECT_EQ(coded.details, (RuleLoggerDetails{{"ruleID", Value::string("R")}, {"n", Value::integer(2)}}));
    EXPECT_EQ(coded.domain, std::nullopt);
    EXPECT_EQ(coded.code, std::nullopt);

    const RuleLoggerErrorInfo file =
        describeCaught([] { throw StorageFileError(StorageFileOperation::read, "/tmp/x", ENOSPC); });
    EXPECT_EQ(file.type, QStringLiteral("mivo::StorageFileError"));
    EXPECT_EQ(file.domain, QStringLiteral("POSIX"));
    EXPECT_EQ(file.code, ENOSPC);
    EXPECT_EQ(file.stableCode, QStringLiteral("storage_file_operation_failed"));

    const RuleLoggerErrorInfo system =
        describeCaught([] { throw std::system_error(std::make_error_code(std::errc::permission_denied)); });
    EXPECT_EQ(system.type, QStringLiteral("std::system_error"));
    EXPECT_EQ(system.domain, QStringLiteral("POSIX"));
    EXPECT_EQ(system.code, EACCES);
    EXPECT_EQ(system.stableCode, std::nullopt);
    EXPECT_TRUE(system.details.empty());
}

TEST(RuleLoggerErrorInfoTest, SourceLocationIsTheCallersAndStaysOutOfTheCompactForm) {
    const RuleLoggerErrorInfo info = RuleLoggerErrorInfo::make(std::runtime_error("boom"));
    EXPECT_EQ(info.sourceFile, QStringLiteral("records/rule_logger_error_info_test.cpp"));
    EXPECT_GT(info.sourceLine.value_or(0), 0);
    const QString function = QStringLiteral(
        "RuleLoggerErrorInfoTest_SourceLocationIsTheCallersAndStaysOutOfTheCompactForm_Test::TestBody");
    EXPECT_EQ(info.sourceFunction, function);
    // Inside a lambda the function is still the one that holds it, by its name alone.
    EXPECT_EQ(
        [] {
            return RuleLoggerErrorInfo::make(std::runtime_error("boom"));
        }()
            .sourceFunction,
        function);
    EXPECT_EQ(info.logDetails(), Value::object({{"type", Value::string("std::runtime_error")},
                                                {"message", Value::string("boom")}}));

    const RuleLoggerErrorInfo unknown = RuleLoggerErrorInfo::make(std::make_exception_ptr(42));
    EXPECT_EQ(unknown.type, QStringLiteral("unknown"));
    EXPECT_TRUE(unknown.sourceFile.has_value());
}

TEST(RuleLoggerErrorInfoTest, ChainOfTwelveIsDescribedForNineAndSummarisedForTheTenth) {
    const RuleLoggerErrorInfo info = describeCaught([] { throwChain(1, 12); });
    EXPECT_EQ(info.stableCode, QStringLiteral("e1"));
    const Value* link = &info.details.at("underlyingError");
    for (int level = 2; level <= 9; ++level) {
        const Value::Object& compact = *link->asObject();
        EXPECT_EQ(compact.at("stableCode"), Value::string(QStringLiteral("e%1").arg(level)));
        EXPECT_EQ(compact.at("type"), Value::string("mivo::RuleCodedError"));
        link = &compact.at("details").asObject()->at("underlyingError");
    }
    EXPECT_EQ(*link,
              Value::object({{"message", Value::string("Error 10.")}, {"truncated", Value::boolean(true)}}));
}

TEST(RuleLoggerErrorInfoTest, OwnDetailsWinOverAddedOnes) {
    const RuleLoggerErrorInfo info = describeCaught([] {
        try {
            throw std::runtime_error("inner");
        } catch (...) {
            std::throw_with_nested(
                RuleCodedError("outer", "Outer.", QJsonObject{{"underlyingError", "mine"}}));
        }
    });
    EXPECT_EQ(info.type, QStringLiteral("mivo::RuleCodedError"));
    EXPECT_EQ(info.details.at("underlyingError"), Value::string("mine"));

    const RuleLoggerErrorInfo merged =
        info.addingDetails({{"underlyingError", Value::integer(1)}, {"eventType", Value::string("e")}});
    EXPECT_EQ(merged.details, (RuleLoggerDetails{{"underlyingError", Value::string("mine")},
                                                 {"eventType", Value::string("e")}}));
    EXPECT_EQ(merged.type, info.type);
}

TEST(RuleLoggerErrorInfoTest, JsonFormLeavesAbsentMembersOutAndRoundTrips) {
    RuleLoggerErrorInfo info{.type = "T", .message = "M"};
    EXPECT_EQ(info.toJson(), (QJsonObject{{"type", "T"}, {"message", "M"}, {"details", QJsonObject()}}));
    EXPECT_EQ(RuleLoggerErrorInfo::fromJson(info.toJson()), info);

    info = RuleLoggerErrorInfo{.type = "T",
                               .domain = "POSIX",
                               .code = 2,
                               .stableCode = "s",
                               .message = "M",
                               .details = {{"k", Value::boolean(false)}},
                               .sourceFile = "f",
                               .sourceLine = 3,
                               .sourceFunction = "g"};
    EXPECT_EQ(RuleLoggerErrorInfo::fromJson(info.toJson()), info);
    EXPECT_EQ(info.logDetails(), Value::object({{"type", Value::string("T")},
                                                {"message", Value::string("M")},
                                                {"stableCode", Value::string("s")},
                                                {"domain", Value::string("POSIX")},
                                                {"code", Value::integer(2)},
                                                {"details", Value::object({{"k", Value::boolean(false)}})}}));

    EXPECT_THROW(RuleLoggerErrorInfo::fromJson(QJsonObject{{"type", "T"}, {"message", "M"}}), RuleCodedError);
}
