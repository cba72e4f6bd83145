#include "model/json/json_coding.h"
#include "model/json/json_reader.h"
#include "model/json/json_writer.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimeZone>
#include <QVariant>
#include <gtest/gtest.h>
#include <limits>

using namespace mivo;

namespace {

QJsonValue parse(const QByteArray& text) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson("[" + text + "]", &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << text.toStdString();
    return document.array().at(0);
}

} // namespace

TEST(JsonWriterTest, PrettyLayoutSortsKeysAndEscapesSolidus) {
    const QJsonObject object{
        {"zeta", QJsonArray{1, "a/b"}},
        {"alpha", QJsonObject{{"y", true}, {"x", QJsonValue::Null}}},
        {"empty", QJsonArray{}},
        {"none", QJsonObject{}},
    };
    EXPECT_EQ(writeJson(object, JsonLayout::Pretty), QByteArray("{\n"
                                                                "  \"alpha\" : {\n"
                                                                "    \"x\" : null,\n"
                                                                "    \"y\" : true\n"
                                                                "  },\n"
                                                                "  \"empty\" : [],\n"
                                                                "  \"none\" : {},\n"
                                                                "  \"zeta\" : [\n"
                                                                "    1,\n"
                                                                "    \"a\\/b\"\n"
                                                                "  ]\n"
                                                                "}"));
    EXPECT_EQ(writeJson(object, JsonLayout::Compact),
              QByteArray(R"({"alpha":{"x":null,"y":true},"empty":[],"none":{},"zeta":[1,"a\/b"]})"));
}

TEST(JsonWriterTest, OrderedObjectKeepsTopLevelOrderAndSortsNestedKeys) {
    const QByteArray text = writeJsonObjectInOrder(
        {{"timestamp", "t"}, {"details", QJsonObject{{"b", 1}, {"a", 2}}}, {"event", "e"}},
        JsonLayout::Compact);
    EXPECT_EQ(text, QByteArray(R"({"timestamp":"t","details":{"a":2,"b":1},"event":"e"})"));
}

TEST(JsonWriterTest, TextsRoundTripExactlyThroughTheParser) {
    const QString texts[] = {
        QStringLiteral("quote \" backslash \\ slash / tab \t newline \n"),
        QString(QChar(0x01)) + QChar(0x1F) + QStringLiteral("\u00e9\u4e2d"),
        QString::fromUtf16(u"emoji \U0001F600"),
        QString(QChar(0xD800)) + QStringLiteral("x") + QChar(0xDC00), // unpaired surrogates
        QString(QChar(0xFEFF)) + QStringLiteral("Rule 1"),            // not a byte order mark
    };
    for (const QString& text : texts) {
        const QByteArray written = writeJson(text, JsonLayout::Compact);
        EXPECT_EQ(parse(written).toString(), text) << written.toStdString();
    }
    // Escaped, so that no reader takes a text's first U+FEFF for a byte order mark.
    EXPECT_EQ(
        writeJson(QJsonObject{{QString(QChar(0xFEFF)), QString(QChar(0xFEFF)) + "a"}}, JsonLayout::Compact),
        QByteArray(R"({"\ufeff":"\ufeffa"})"));
}

TEST(JsonWriterTest, NumbersAreExactAndNonFiniteNumbersFail) {
    const struct {
        QJsonValue value;
        const char* text;
    } cases[] = {
        {QJsonValue(qint64(9007199254740993LL)), "9007199254740993"},
        {QJsonValue(std::numeric_limits<qint64>::min()), "-9223372036854775808"},
        {QJsonValue(2.0), "2"},
        {QJsonValue(0.1), "0.1"},
        {QJsonValue(-0.0), "0"},
        {QJsonValue(1e300), "1e+300"},
        {QJsonValue(-2.5e-7), "-2.5e-07"},
    };
    for (const auto& c : cases) {
        const QByteArray written = writeJson(c.value, JsonLayout::Compact);
        EXPECT_EQ(written, QByteArray(c.text));
        if (c.value.toDouble() != 0) {
            EXPECT_TRUE(parse(written) == c.value) << c.text;
        }
    }
    for (double bad : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                       -std::numeric_limits<double>::infinity()}) {
        try {
            writeJson(QJsonObject{{"x", QJsonArray{bad}}}, JsonLayout::Pretty);
            ADD_FAILURE() << "written: " << bad;
        } catch (const RuleCodedError& error) {
            EXPECT_EQ(error.code(), "json_non_finite_number");
        }
    }
}

TEST(JsonWriterTest, NestingIsBoundedByWhatTheParserReads) {
    const auto nested = [](int depth) {
        QJsonValue value = QJsonArray{};
        for (int i = 1; i < depth; ++i) {
            value = QJsonArray{value};
        }
        return value;
    };
    const QByteArray deepest = writeJson(nested(kJsonMaximumNesting), JsonLayout::Compact);
    EXPECT_FALSE(QJsonDocument::fromJson(deepest).isNull());
    try {
        writeJson(nested(kJsonMaximumNesting + 1), JsonLayout::Compact);
        ADD_FAILURE() << "written";
    } catch (const RuleCodedError& error) {
        EXPECT_EQ(error.code(), "json_too_deep");
    }
}

TEST(JsonWriterTest, EveryUnitAfterARunOfPlainTextIsWrittenAsAlone) {
    // Plain text is copied in blocks; whatever ends a block must come out as it does alone.
    const std::pair<QString, QByteArray> ends[] = {
        {QStringLiteral("/"), "\\/"},
        {QStringLiteral("\""), "\\\""},
        {QStringLiteral("\\"), "\\\\"},
        {QStringLiteral("\n"), "\\n"},
        {QString(QChar(0x01)), "\\u0001"},
        {QString(QChar(0x7F)), "\x7F"},
        {QStringLiteral("\u00e9"), "\xC3\xA9"},
        {QStringLiteral("\u4e2d"), "\xE4\xB8\xAD"},
        {QString::fromUtf16(u"\U0001F600"), "\xF0\x9F\x98\x80"},
        {QString(QChar(0xFEFF)), "\\ufeff"},
        {QString(QChar(0xD800)), "\\ud800"},
    };
    for (int length : {0, 1, 7, 8, 9, 15, 16, 17, 23, 24, 25}) {
        // Plain text alone, whole blocks or not, and with the one unit to escape last.
        QString plain;
        for (int i = 0; i < length; ++i) {
            plain.append(QChar(u'a' + i % 26));
        }
        EXPECT_EQ(writeJson(plain, JsonLayout::Compact), "\"" + plain.toLatin1() + "\"");
        EXPECT_EQ(writeJson(plain + "/", JsonLayout::Compact), "\"" + plain.toLatin1() + "\\/\"");
        for (const auto& [end, written] : ends) {
            const QString text = QString(length, QLatin1Char('a')) + end + QStringLiteral("bbbbbbbbb");
            const QByteArray expected = "\"" + QByteArray(length, 'a') + written + "bbbbbbbbb\"";
            EXPECT_EQ(writeJson(text, JsonLayout::Compact), expected)
                << length << " " << written.toStdString();
            EXPECT_EQ(parse(expected).toString(), text) << length << " " << written.toStdString();
        }
    }
}

TEST(JsonCodingTest, IntegersReadExactlyAndOnlyWhenWhole) {
    EXPECT_EQ(integerFromJson(parse("9223372036854775807")), std::numeric_limits<qint64>::max());
    EXPECT_EQ(integerFromJson(parse("9007199254740993")), 9007199254740993LL);
    EXPECT_EQ(integerFromJson(parse("2.0")), 2);
    for (const char* bad : {"2.5", "9223372036854775808", "\"3\"", "true"}) {
        EXPECT_THROW(integerFromJson(parse(bad)), RuleDecodingError) << bad;
    }
}

TEST(JsonCodingTest, DateTimesReadLenientlyAndWriteStrictly) {
    const QDateTime expected(QDate(2024, 1, 2), QTime(1, 4, 5, 678), Qt::UTC);
    EXPECT_EQ(dateTimeFromJson(QJsonValue("2024-01-02T03:04:05.678+02:00")), expected);
    EXPECT_EQ(dateTimeFromJson(QJsonValue("2024-01-02T01:04:05.6789Z")), expected);
    EXPECT_EQ(dateTimeText(expected), "2024-01-02T01:04:05Z");
    EXPECT_EQ(dateTimeText(QDateTime(QDate(999, 3, 4), QTime(5, 6, 7), Qt::UTC)), "0999-03-04T05:06:07Z");
    for (const char* bad : {"2024-01-02", "2024-01-02 03:04:05Z", "2024-13-02T03:04:05Z",
                            "2024-01-02T03:04:05", "2024-01-02T24:00:00Z", "9999-12-31T23:59:59-01:00",
                            "0000-01-01T00:00:00Z", "2024-01-02T03:04:05Z\n"}) {
        EXPECT_THROW(dateTimeFromJson(QJsonValue(bad)), RuleDecodingError) << bad;
    }
    EXPECT_THROW(dateTimeText(QDateTime()), RuleCodedError);
}

TEST(JsonCodingTest, DateTimesWriteTheCalendarDateOfTheirWholeSecond) {
    // The text through QDateTime's own calendar parts, the second's fraction dropped.
    const auto throughParts = [](const QDateTime& moment) {
        const QDateTime utc = moment.toUTC();
        const QDate date = utc.date();
        const QTime time = utc.time();
        return QString::asprintf("%04d-%02d-%02dT%02d:%02d:%02dZ", date.year(), date.month(), date.day(),
                                 time.hour(), time.minute(), time.second());
    };
    const QDateTime epoch(QDate(1970, 1, 1), QTime(0, 0), Qt::UTC);
    std::vector<QDateTime> moments{
        epoch,
        epoch.addMSecs(-1),
        epoch.addMSecs(-1000),
        epoch.addMSecs(-1001),
        epoch.addMSecs(999),
        QDateTime(QDate(1, 1, 1), QTime(0, 0), Qt::UTC),
        QDateTime(QDate(9999, 12, 31), QTime(23, 59, 59, 999), Qt::UTC),
        QDateTime(QDate(2000, 2, 29), QTime(12, 0), Qt::UTC),
        QDateTime(QDate(1900, 3, 1), QTime(0, 0), Qt::UTC).addMSecs(-1),
        QDateTime(QDate(2100, 3, 1), QTime(0, 0), Qt::UTC),
        QDateTime(QDate(2024, 1, 1), QTime(1, 2, 3), QTimeZone(5 * 3600 + 1800)),
    };
    // Every part of the calendar's 400-year cycle, at varying times of day.
    for (qint64 day = 0; day < 3'652'059; day += 997) {
        moments.push_back(
            QDateTime(QDate(1, 1, 1), QTime(0, 0), Qt::UTC).addDays(day).addMSecs(day * 7919 % 86'400'000));
    }
    for (const QDateTime& moment : moments) {
        EXPECT_EQ(dateTimeText(moment), throughParts(moment)) << moment.toMSecsSinceEpoch();
    }
    for (const QDateTime& outside : {QDateTime(QDate(1, 1, 1), QTime(0, 0), Qt::UTC).addMSecs(-1),
                                     QDateTime(QDate(10000, 1, 1), QTime(0, 0), Qt::UTC),
                                     QDateTime(QDate(-5, 6, 7), QTime(0, 0), Qt::UTC)}) {
        EXPECT_THROW(dateTimeText(outside), RuleCodedError) << outside.toMSecsSinceEpoch();
    }
}

// The outcome of a reader: its value as text, or its failure's message.
template <typename Read, typename Json> QString outcome(const Read& read, const Json& value) {
    try {
        return QVariant::fromValue(read(value)).toString();
    } catch (const RuleDecodingError& error) {
        return error.message();
    }
}

TEST(JsonCodingTest, TextsReadInPlaceReadAsTheirValuesDo) {
    const char* const texts[] = {
        "\"0f8fad5b-d9cb-469f-a165-70867728950e\"",
        "\"0F8FAD5B-D9CB-469F-A165-70867728950E\"",
        "\"0f8fad5b-d9cb-469f-a165-70867728950g\"",
        "\"0f8fad5b-d9cb-469f-a16570-867728950e\"",
        "\"0f8fad5b-d9cb-469f-a165-70867728950\"",
        "\"\\u0030f8fad5b-d9cb-469f-a165-70867728950e\"",
        "\"{0f8fad5b-d9cb-469f-a165-70867728950e}\"",
        "\"2024-01-02T03:04:05Z\"",
        "\"2024-02-30T03:04:05Z\"",
        "\"2024-01-02T03:04:05.678+02:00\"",
        "\"2024-01-02t03:04:05z\"",
        "\"2024-01-02T03:04:05\\u005A\"",
        "\"2024-01-02 03:04:05Z\"",
        "\"0000-01-01T00:00:00Z\"",
        "\"\"",
        "17",
        "null",
    };
    for (const char* text : texts) {
        const QByteArray array = QByteArray("[") + text + "]";
        const std::optional<ParsedJson> parsed = ParsedJson::parse(array);
        ASSERT_TRUE(parsed) << text;
        const JsonRef value = parsed->root().toArray().at(0);
        EXPECT_EQ(outcome(uuidFromJson, value), outcome(uuidFromJson, parse(text))) << text;
        EXPECT_EQ(outcome(dateTimeFromJson, value), outcome(dateTimeFromJson, parse(text))) << text;
    }
}

TEST(JsonCodingTest, UuidsReadInEitherCaseAndWriteUpperCase) {
    const QUuid id = uuidFromJson(QJsonValue("0f8fad5b-d9cb-469f-a165-70867728950e"));
    EXPECT_EQ(uuidText(id), "0F8FAD5B-D9CB-469F-A165-70867728950E");
    for (const char* bad :
         {"{0f8fad5b-d9cb-469f-a165-70867728950e}", "0f8fad5bd9cb469fa16570867728950e",
          "0f8fad5b-d9cb-469f-a165-70867728950g", "0f8fad5b-d9cb-469f-a165-70867728950e\n"}) {
        EXPECT_THROW(uuidFromJson(QJsonValue(bad)), RuleDecodingError) << bad;
    }
}

TEST(JsonWriterTest, TextHandedOnInBlocksIsTheTextKeptWhole) {
    // Values that cross the blocks' ends in every way: escapes, multi-byte text, surrogate
    // pairs, numbers, empty containers, and a text longer than the writer's buffer.
    const QJsonObject document{
        {"texts", QJsonArray{"quote \" backslash \\ slash / tab \t", QString(QChar(0x01)) + "\u00e9\u4e2d",
                             QString::fromUtf16(u"emoji \U0001F600\U0001F600"), QString(QChar(0xD800)) + "x",
                             QString(QChar(0xFEFF)) + "Rule", QString(5000, QLatin1Char('a')) + "/"}},
        {"numbers", QJsonArray{0, -0.0, 1.5, -2, 1e300, 0.1, qint64(1) << 53}},
        {"empty", QJsonObject{{"array", QJsonArray{}}, {"object", QJsonObject{}}, {"text", ""}}},
        {QString::fromUtf16(u"\U0001F600 key"), true},
    };
    for (const JsonLayout layout : {JsonLayout::Pretty, JsonLayout::Compact}) {
        const QByteArray whole = writeJson(document, layout);
        for (const qsizetype blockBytes : {1, 3, 64, 4096, 1 << 20}) {
            SCOPED_TRACE(blockBytes);
            std::vector<QByteArray> blocks;
            JsonTextWriter writer(layout, blockBytes,
                                  [&](QByteArrayView block) { blocks.push_back(block.toByteArray()); });
            writer.value(document);
            writer.finish();
            QByteArray joined;
            for (size_t i = 0; i < blocks.size(); ++i) {
                if (i + 1 < blocks.size()) {
                    EXPECT_EQ(blocks[i].size(), blockBytes) << "block " << i;
                } else {
                    EXPECT_TRUE(blocks[i].size() > 0 && blocks[i].size() <= blockBytes);
                }
                joined += blocks[i];
            }
            EXPECT_EQ(joined, whole);
        }
    }
}

TEST(JsonWriterTest, Latin1TextsAreWrittenAsTheSameTextInUtf16) {
    // Checked in blocks of 16, 8 and 4 bytes: whatever needs an escape anywhere in a block, or
    // is not ASCII, is written as it is in a QString.
    const char specials[] = {'/', '"', '\\', '\n', '\x01', '\x7F', char(0xE9), 'z'};
    for (int length = 0; length <= 40; ++length) {
        for (const char special : specials) {
            for (int at = 0; at < std::max(length, 1); at += std::max(1, length / 5)) {
                QByteArray bytes;
                for (int i = 0; i < length; ++i) {
                    bytes.append(char('a' + i % 26));
                }
                if (length > 0) {
                    bytes[at] = special;
                }
                const QLatin1String text(bytes.constData(), bytes.size());
                JsonTextWriter latin1(JsonLayout::Compact);
                latin1.string(text);
                JsonTextWriter utf16(JsonLayout::Compact);
                utf16.string(QString(text));
                EXPECT_EQ(latin1.take(), utf16.take()) << length << " " << at << " " << int(uchar(special));
            }
        }
    }
}

TEST(JsonWriterTest, CodePointOrderHoldsWhereverTheTextsDiffer) {
    // The first difference falls in a block of eight units, at its edges, or in the tail;
    // above the surrogates UTF-16 order and code point order part.
    const QString prefix = QStringLiteral("display=K&key=keycode%3A");
    const QString smile = QString::fromUcs4(U"\U0001F600");
    struct Case {
        QString left;
        QString right;
    };
    std::vector<Case> cases{
        {QString(), QString()},
        {QString(), QStringLiteral("a")},
        {QStringLiteral("abc"), QStringLiteral("abd")},
        {QStringLiteral("abc"), QStringLiteral("ab")},
        {prefix, prefix},
        {prefix, prefix + u'a'},
        {QStringLiteral("\uFFFD"), smile},
        {QStringLiteral("\uE000"), QStringLiteral("\uD7FF")},
        {prefix + u'\uFFFD', prefix + smile},
        {prefix.left(8) + smile, prefix.left(8) + u'\uFFFD'},
    };
    for (const qsizetype at : {0, 7, 8, 9, 15, 16, 23}) {
        QString changed = prefix;
        changed[at] = QChar(changed[at].unicode() + 1);
        cases.push_back({prefix, changed});
    }
    for (const Case& each : cases) {
        for (const bool swapped : {false, true}) {
            const QString& left = swapped ? each.right : each.left;
            const QString& right = swapped ? each.left : each.right;
            EXPECT_EQ(codePointLess(left, right), left.toUcs4() < right.toUcs4())
                << left.toStdString() << " / " << right.toStdString();
        }
    }
}
