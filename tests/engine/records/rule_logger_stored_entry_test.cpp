#include "engine/records/rule_logger_stored_entry.h"
#include "logged_value_printer.h"
#include "model/json/json_coding.h"
#include "model/json/json_writer.h"
#include "platform/rule_coded_error.h"

#include <QJsonDocument>
#include <QTimeZone>
#include <gtest/gtest.h>
#include <limits>

using namespace mivo;

namespace {

QUuid repeated(char digit) {
    const QString group = QString(QLatin1Char(digit));
    return QUuid::fromString(group.repeated(8) + u'-' + group.repeated(4) + u'-' + group.repeated(4) + u'-' +
                             group.repeated(4) + u'-' + group.repeated(12));
}

const RuleLoggerTimestampFormatter kOneHourEast(QTimeZone(3600));

QDateTime sampleInstant() { return QDateTime(QDate(2025, 3, 14), QTime(8, 26, 53, 589), QTimeZone::utc()); }

RuleLoggerEntry sampleEntry() {
    return RuleLoggerEntry{
        .timestamp = sampleInstant(),
        .executionID = repeated('1'),
        .type = RuleLoggerEventType::itemStatusChanged,
        .rule = {repeated('2'), QStringLiteral("Morning setup")},
        .item =
            RuleLoggerItem{
                .kind = RuleLoggerItemKind::action,
                .nodeID = repeated('4'),
                .nodeTitle = QStringLiteral("Wait a little"),
                .instanceID = repeated('3'),
                .key = QStringLiteral("action.control.delay"),
                .title = QStringLiteral("Delay"),
                .index = 1,
            },
        .result = RuleLoggerExecutionResult::item(RuleExecutionItemStatus::succeeded),
    };
}

const QByteArray kSampleLine =
    R"({"timestamp":"2025-03-14 09:26:53.589 +01:00","execution":{"id":"11111111-1111-1111-1111-111111111111","scope":"execution","step":3,"type":"item_status_changed"},"rule":{"id":"22222222-2222-2222-2222-222222222222","title":"Morning setup"},"item":{"details":{},"index":1,"instanceID":"33333333-3333-3333-3333-333333333333","key":"action.control.delay","kind":"action","nodeID":"44444444-4444-4444-4444-444444444444","nodeTitle":"Wait a little","title":"Delay"},"result":{"item":{"status":"succeeded"}}})";

QString decodingProblem(const QByteArray& line) {
    try {
        RuleLoggerStoredEntry::fromJsonLine(line);
    } catch (const RuleDecodingError& error) {
        return error.problem();
    }
    return QStringLiteral("(decoded)");
}

} // namespace

TEST(RuleLoggerStoredEntryTest, SampleEntryGivesTheLineByteForByteAndReadsBack) {
    const RuleLoggerStoredEntry stored = RuleLoggerStoredEntry::make(sampleEntry(), 3, kOneHourEast);
    EXPECT_EQ(stored.jsonLine(), kSampleLine);

    const RuleLoggerStoredEntry read = RuleLoggerStoredEntry::fromJsonLine(kSampleLine);
    EXPECT_EQ(read.jsonLine(), kSampleLine);
    EXPECT_EQ(read.item, stored.item);
    EXPECT_EQ(read.execution, stored.execution);
}

TEST(RuleLoggerStoredEntryTest, EntryWithoutItemHasFourMembersInOrderAndTitlesEscapeTheSlash) {
    RuleLoggerEntry entry = sampleEntry();
    entry.item.reset();
    entry.rule.title = QStringLiteral("A/B");
    entry.result = RuleLoggerExecutionResult::finished(
        RuleExecutionOutcome::succeeded({QStringLiteral("all_steps_completed"), {}}));
    const QByteArray line = RuleLoggerStoredEntry::make(entry, 1, kOneHourEast).jsonLine();
    EXPECT_EQ(
        line,
        QByteArray(
            R"({"timestamp":"2025-03-14 09:26:53.589 +01:00","execution":{"id":"11111111-1111-1111-1111-111111111111","scope":"execution","step":1,"type":"item_status_changed"},"rule":{"id":"22222222-2222-2222-2222-222222222222","title":"A\/B"},"result":{"finished":{"outcome":{"succeeded":{"_0":{"code":"all_steps_completed","details":{}}}}}}})"));
    EXPECT_EQ(RuleLoggerStoredEntry::fromJsonLine(line).rule.title, QStringLiteral("A/B"));
}

TEST(RuleLoggerStoredEntryTest, WholeDoubleIsWrittenAsIntegerAndNaNWritesNothing) {
    RuleLoggerEntry entry = sampleEntry();
    entry.item->details = {{QStringLiteral("n"), RuleLoggerLoggedValue::number(2.0)},
                           {QStringLiteral("x"), RuleLoggerLoggedValue::number(2.5)}};
    const QByteArray line = RuleLoggerStoredEntry::make(entry, 1, kOneHourEast).jsonLine();
    EXPECT_TRUE(line.contains(R"("details":{"n":2,"x":2.5})")) << line.toStdString();
    const RuleLoggerDetails read = RuleLoggerStoredEntry::fromJsonLine(line).item->details;
    EXPECT_EQ(read.at(QStringLiteral("n")), RuleLoggerLoggedValue::integer(2));
    EXPECT_EQ(read.at(QStringLiteral("x")), RuleLoggerLoggedValue::number(2.5));

    entry.item->details = {
        {QStringLiteral("n"), RuleLoggerLoggedValue::number(std::numeric_limits<double>::quiet_NaN())}};
    try {
        RuleLoggerStoredEntry::make(entry, 1, kOneHourEast).jsonLine();
        FAIL() << "a NaN was written";
    } catch (const RuleCodedError& error) {
        EXPECT_EQ(error.code(), QStringLiteral("json_non_finite_number"));
    }
}

TEST(RuleLoggerStoredEntryTest, LinesAreWhatTheRecordsJsonObjectsWouldGive) {
    // The line is written straight from the records; it must be the text their JSON objects
    // give through the writer, and read back through QJsonDocument to the same line.
    using V = RuleLoggerLoggedValue;
    const QString surrogatePair = QString::fromUtf16(u"\U0001F600");
    const QString fullWidth = QString::fromUtf16(u"\uFF21");
    const QString loneSurrogate = QString(QChar(0xD800)) + u'x';
    const RuleLoggerDetails nested{
        {QStringLiteral("text"),
         V::string(QStringLiteral("a/b \"q\" \\ \n\t\u0001 \u00e9 \uFEFF") + surrogatePair)},
        {QStringLiteral("list"),
         V::array({V::integer(-7), V::null(), V::boolean(false),
                   V::object({{QStringLiteral("z"), V::number(0.1)}, {QStringLiteral("a"), V::array({})}})})},
        {QStringLiteral("numbers"),
         V::array({V::number(2.0), V::number(-0.0), V::number(2.5), V::number(1e300), V::number(1e20),
                   V::number(-1.5e-9), V::integer(std::numeric_limits<qint64>::max()),
                   V::integer(std::numeric_limits<qint64>::min())})},
        {QStringLiteral("lone"), V::string(loneSurrogate)},
        {QStringLiteral("empty"), V::object({})},
    };
    // UTF-16 order puts the pair's surrogates before U+FF21; code-point order puts them after.
    const RuleLoggerDetails unicodeKeys{{surrogatePair, V::integer(1)},
                                        {fullWidth, V::integer(2)},
                                        {QStringLiteral("\u00e9"), V::integer(3)},
                                        {QStringLiteral("a/b"), V::integer(4)},
                                        {QString(), V::integer(5)}};
    RuleLoggerErrorInfo error{
        .type = QStringLiteral("mivo::RunShellScriptError"),
        .domain = QStringLiteral("POSIX"),
        .code = 2,
        .stableCode = QStringLiteral("shell_failed"),
        .message = QStringLiteral("No such file \"x\""),
        .details = nested,
        .sourceFile = QStringLiteral("shell/run.cpp"),
        .sourceLine = 42,
        .sourceFunction = QStringLiteral("Run::execute"),
    };
    const RuleLoggerReason reason{QStringLiteral("step_failed"), unicodeKeys};
    RuleLoggerItem fullItem = *sampleEntry().item;
    fullItem.summary = QStringLiteral("Waits 1 s");
    fullItem.details = nested;
    fullItem.title = fullWidth + surrogatePair;
    const RuleLoggerItem bareItem{.kind = RuleLoggerItemKind::trigger, .key = QString(), .title = QString()};

    const struct {
        std::optional<RuleLoggerItem> item;
        RuleLoggerExecutionResult result;
    } cases[] = {
        {fullItem, RuleLoggerExecutionResult::running()},
        {bareItem, RuleLoggerExecutionResult::item(RuleExecutionItemStatus::waitingUntil)},
        {std::nullopt,
         RuleLoggerExecutionResult::finished(RuleExecutionOutcome::failed(reason, error), 1234)},
        {fullItem, RuleLoggerExecutionResult::finished(RuleExecutionOutcome::failed(reason))},
        {bareItem, RuleLoggerExecutionResult::finished(RuleExecutionOutcome::stopped({}), -1)},
        {std::nullopt,
         RuleLoggerExecutionResult::finished(RuleExecutionOutcome::completedWithErrors(reason))},
        {fullItem, RuleLoggerExecutionResult::finished(
                       RuleExecutionOutcome::failed({}, RuleLoggerErrorInfo{.type = QStringLiteral("t")}))},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        RuleLoggerEntry entry = sampleEntry();
        entry.item = cases[i].item;
        entry.result = cases[i].result;
        const RuleLoggerStoredEntry stored = RuleLoggerStoredEntry::make(entry, 9, kOneHourEast);
        QList<std::pair<QString, QJsonValue>> members{
            {QStringLiteral("timestamp"), stored.timestamp},
            {QStringLiteral("execution"), stored.execution.toJson()},
            {QStringLiteral("rule"), stored.rule.toJson()},
        };
        if (stored.item) {
            members.append({QStringLiteral("item"), stored.item->toJson()});
        }
        members.append({QStringLiteral("result"), stored.result.toJson()});
        const QByteArray line = stored.jsonLine();
        EXPECT_EQ(line, writeJsonObjectInOrder(members, JsonLayout::Compact)) << "case " << i;
        QJsonParseError parseError;
        QJsonDocument::fromJson(line, &parseError);
        EXPECT_EQ(parseError.error, QJsonParseError::NoError) << "case " << i;
        // Read back (whole doubles come back as integers, which write the same) and written again.
        EXPECT_EQ(RuleLoggerStoredEntry::fromJsonLine(line).jsonLine(), line) << "case " << i;
    }

    // A non-finite number anywhere fails the line, nested or in an error's details.
    RuleLoggerEntry entry = sampleEntry();
    entry.item.reset();
    error.details = {
        {QStringLiteral("deep"), V::array({V::number(std::numeric_limits<double>::infinity())})}};
    entry.result = RuleLoggerExecutionResult::finished(RuleExecutionOutcome::failed(reason, error));
    EXPECT_THROW(RuleLoggerStoredEntry::make(entry, 1, kOneHourEast).jsonLine(), RuleCodedError);
}

TEST(RuleLoggerStoredEntryTest, ReadingAcceptsOtherOrdersNullsAndUnknownMembers) {
    const QByteArray line =
        R"({"result":{"running":{"ignored":1},"other":2},"rule":{"title":"T","id":"22222222-2222-2222-2222-222222222222"},"item":null,"extra":true,"execution":{"type":"execution_started","step":1,"scope":"elsewhere","id":"11111111-1111-1111-1111-111111111111"},"timestamp":"t"})";
    const RuleLoggerStoredEntry entry = RuleLoggerStoredEntry::fromJsonLine(line);
    EXPECT_FALSE(entry.item);
    EXPECT_EQ(entry.result.resultCase(), RuleLoggerExecutionResult::Case::running);
    EXPECT_EQ(entry.execution.scope, QStringLiteral("elsewhere"));

    const RuleLoggerItem item = RuleLoggerItem::fromJson(
        QJsonDocument::fromJson(
            R"({"kind":"condition","key":"k","title":"t","details":{},"nodeID":null,"summary":null,"index":null})")
            .object());
    EXPECT_EQ(item, (RuleLoggerItem{.kind = RuleLoggerItemKind::condition, .key = "k", .title = "t"}));
}

TEST(RuleLoggerStoredEntryTest, MalformedLinesFailToDecode) {
    const QByteArray head =
        R"({"timestamp":"t","execution":{"id":"11111111-1111-1111-1111-111111111111","scope":"execution","step":1,"type":"execution_started"},"rule":{"id":"22222222-2222-2222-2222-222222222222","title":"T"},)";
    const QString invalidKeys = QStringLiteral("Invalid number of keys found, expected one");
    const struct {
        QByteArray tail;
        QString problem;
    } cases[] = {
        {R"("result":{}})", invalidKeys},
        {R"("result":{"running":{},"item":{"status":"running"}}})", invalidKeys},
        {R"("result":{"item":{"status":"paused"}}})", QStringLiteral("unknown value \"paused\"")},
        {R"("result":{"finished":{"durationMs":3}}})", QStringLiteral("missing")},
        {R"("item":{"kind":"action","key":"k","title":"t"},"result":{"running":{}}})",
         QStringLiteral("missing")},
        {R"("result":{"finished":{"outcome":{"succeeded":{"_0":{"code":"c"}}}}}})",
         QStringLiteral("missing")},
    };
    for (const auto& c : cases) {
        EXPECT_TRUE(decodingProblem(head + c.tail).contains(c.problem))
            << c.tail.toStdString() << " -> " << decodingProblem(head + c.tail).toStdString();
    }
    EXPECT_NE(decodingProblem(head + R"("result":{"running":{})"), QStringLiteral("(decoded)")); // truncated
    const QByteArray badType = QByteArray(head).replace("execution_started", "execution_paused");
    EXPECT_NE(decodingProblem(badType + R"("result":{"running":{}}})"), QStringLiteral("(decoded)"));
}

TEST(RuleLoggerStoredEntryTest, TimestampsCarryTheZoneOffsetAndParseBack) {
    const QDateTime instant = sampleInstant();
    const struct {
        QTimeZone zone;
        QString text;
    } cases[] = {
        {QTimeZone::utc(), QStringLiteral("2025-03-14 08:26:53.589 Z")},
        {QTimeZone(3600), QStringLiteral("2025-03-14 09:26:53.589 +01:00")},
        {QTimeZone(-(3 * 3600 + 30 * 60)), QStringLiteral("2025-03-14 04:56:53.589 -03:30")},
        {QTimeZone("Europe/Berlin"), QStringLiteral("2025-03-14 09:26:53.589 +01:00")},
    };
    for (const auto& c : cases) {
        const RuleLoggerTimestampFormatter formatter(c.zone);
        EXPECT_EQ(formatter.format(instant), c.text);
        EXPECT_EQ(formatter.parse(c.text), instant) << c.text.toStdString();
    }
    // Every field keeps its width.
    const QDateTime early(QDate(987, 1, 2), QTime(3, 4, 5, 7), QTimeZone::utc());
    EXPECT_EQ(RuleLoggerTimestampFormatter(QTimeZone::utc()).format(early),
              QStringLiteral("0987-01-02 03:04:05.007 Z"));
    EXPECT_EQ(kOneHourEast.parse(u"2025-02-30 09:26:53.589 +01:00"), std::nullopt);
    EXPECT_EQ(kOneHourEast.parse(u"2025-03-14T09:26:53.589+01:00"), std::nullopt);
}
