// The rules file read by its own reader against the same decoding through QJsonDocument's
// object tree: written files and damaged ones give the same document or the same error.

#include "model/document/rule_file.h"
#include "model/document/rule_repository_error.h"
#include "model/json/json_reader.h"
#include "storage_test_documents.h"

#include <QJsonDocument>
#include <gtest/gtest.h>
#include <random>

using namespace mivo;
using namespace mivo::test;

namespace {

struct Outcome {
    std::optional<RuleFile> file;
    QString error;

    friend bool operator==(const Outcome&, const Outcome&) = default;
};

template <typename Read> Outcome outcome(Read&& read) {
    try {
        return {read(), QString()};
    } catch (const RuleRepositoryError& error) {
        return {std::nullopt, error.code() + QLatin1Char(' ') + error.message()};
    }
}

void expectSameReading(const QByteArray& text) {
    SCOPED_TRACE(text.left(300).toStdString());
    QJsonParseError error;
    QJsonDocument::fromJson(text, &error);
    // The reader itself decides, without handing the text over.
    EXPECT_EQ(ParsedJson::parse(text).has_value(), error.error == QJsonParseError::NoError);
    const Outcome ours = outcome([&] { return RuleFile::fromJson(text); });
    const Outcome qt = outcome([&] { return RuleFile::fromJsonDocument(text); });
    EXPECT_EQ(ours.error, qt.error);
    EXPECT_EQ(ours.file.has_value(), qt.file.has_value());
    if (ours.file && qt.file) {
        EXPECT_TRUE(*ours.file == *qt.file);
    }
}

RuleFile trickyDocument() {
    RuleFile file = sampleDocument(3);
    AutomationRule& first = file.rules[0];
    // Unpaired surrogates, control characters and text past the Basic Multilingual Plane, which
    // the writer writes as escapes or UTF-8.
    first.title = QString(QChar(0xD800)) + QStringLiteral("\t\x01 é 中 ") + QString(QChar(0xDE00)) +
                  QString::fromUtf8("\xF0\x9F\x98\x80 / \"quoted\" \\");
    first.ruleData.instances[0].configuration.values = {
        {QStringLiteral("big"), RuleComponentValue::integer(9007199254740993LL)},
        {QStringLiteral("least"), RuleComponentValue::integer(std::numeric_limits<qint64>::min())},
        {QStringLiteral("tiny"), RuleComponentValue::number(4.9e-324)},
        {QString(QChar(0xDC00)), RuleComponentValue::string(QString(QChar(0xDBFF)))},
        {QString::fromUtf8("\xF0\x9F\x98\x80"), RuleComponentValue::null()},
        {QString(QChar(0xFFFF)), RuleComponentValue::boolean(false)},
    };
    return file;
}

TEST(RuleFileReaderTest, WrittenDocumentsReadBackEqualThroughBothReaders) {
    std::vector<RuleFile> documents = {sampleDocument(1), trickyDocument(), manyRulesDocument(30)};
    for (qint64 n = 0; n < 5; ++n) {
        documents.push_back(generatedDocument(n));
    }
    for (const RuleFile& document : documents) {
        const QByteArray text = document.toJson();
        EXPECT_TRUE(RuleFile::fromJson(text) == document);
        expectSameReading(text);
    }
}

TEST(RuleFileReaderTest, HandWrittenFilesReadAlike) {
    const QByteArray rule =
        R"({"id":"00000000-0000-0000-0000-00000000000A","title":"T","isEnabled":true,)"
        R"("startBehavior":"runImmediately","notificationBehavior":"none",)"
        R"("metadata":{"createdAt":"2024-01-02T03:04:05Z","updatedAt":"2024-01-02T03:04:05Z"},)"
        R"("ruleData":{"kind":"trigger","id":"00000000-0000-0000-0000-00000000000B",)"
        R"("title":"","instances":[]}})";
    // Stored enumerations written with escapes, which take the general reading.
    const QByteArray escapedRule =
        R"({"id":"00000000-0000-0000-0000-00000000000A","title":"T","isEnabled":true,)"
        R"("startBehavior":"askBefore\u0052unning","notificationBehavior":"st\u0061ySilent",)"
        R"("metadata":{"createdAt":"2024-01-02T03:04:05Z","updatedAt":"2024-01-02T03:04:05Z"},)"
        R"("ruleData":{"kind":"tr\u0069gger","id":"00000000-0000-0000-0000-00000000000B",)"
        R"("title":"","instances":[],"conditionMatchMode":"\u006fr"}})";
    const QByteArray texts[] = {
        "{\"schemaVersion\":1,\"rules\":[" + escapedRule + "],\"groups\":[]}",
        "{\"schemaVersion\":1,\"rules\":[],\"groups\":[]}",
        "\xEF\xBB\xBF{\"schemaVersion\":1,\"rules\":[],\"groups\":[]}",
        "{\"schemaVersion\":1.,\"rules\":[],\"groups\":[]}",
        "{\"schemaVersion\":1e0,\"rules\":[],\"groups\":[]}",
        "{\"schemaVersion\":2,\"rules\":[],\"groups\":[]}",
        "{\"schemaVersion\":18446744073709551617,\"rules\":[],\"groups\":[]}",
        "{\"schemaVersion\":1,\"rules\":[" + rule + "," + rule + "],\"groups\":[],\"rules\":[" + rule + "]}",
        "{\"schemaVersion\":1,\"rules\":[" + rule + "],\"groups\":[],\"unknown\":{\"x\":[1,2]}}",
        "{\"schemaVersion\":1,\"rules\":[" + rule + "],\"groups\":{}}",
        "{\"schemaVersion\":1,\"rules\":[" + rule + "],\"groups\":[],}",
        "{\"schemaVersion\":1,\"rules\":[" + rule + "],\"groups\":[]} x",
        "{\"schemaVersion\":1,\"rules\":[" + rule + "],\"groups\":[null]}",
        "{\"schemaVersion\":1,\"rules\":[" + rule + "],\"group\\u0073\":[]}",
        "[{\"schemaVersion\":1,\"rules\":[],\"groups\":[]}]",
        "{\"schemaVersion\":null,\"rules\":[],\"groups\":[]}",
    };
    for (const QByteArray& text : texts) {
        expectSameReading(text);
        expectSameReading(QByteArray(text).replace("\"T\"", "\"\\q\\ud800\x01\""));
        expectSameReading(QByteArray(text).replace("\"T\"", "\"\xC3\""));
    }
    const AutomationRule escaped = RuleFile::fromJson(texts[0]).rules.at(0);
    EXPECT_EQ(escaped.startBehavior, RuleStartBehavior::askBeforeRunning);
    EXPECT_EQ(escaped.notificationBehavior, RuleNotificationBehavior::staySilent);
    EXPECT_EQ(escaped.ruleData.kind, RuleNodeKind::trigger);
    EXPECT_EQ(escaped.ruleData.conditionMatchMode, RuleConditionMatchMode::or_);
}

// Damage of the kinds a hand edit or a torn copy leaves: lines lost, doubled or cut, values
// replaced, single bytes changed.
QByteArray damaged(const QByteArray& text, std::mt19937& random) {
    const auto pick = [&](qsizetype bound) {
        return qsizetype(std::uniform_int_distribution<qsizetype>(0, bound - 1)(random));
    };
    QList<QByteArray> lines = text.split('\n');
    const qsizetype line = pick(lines.size());
    static const char* const values[] = {
        "null",
        "true",
        "1",
        "1.",
        ".5",
        "-0",
        "1e400",
        "9223372036854775808",
        "\"\"",
        "\"x\"",
        "{}",
        "[]",
        "\"\\ud800\"",
        "\"2024-01-02T03:04:05.5+02:00\"",
        "\"00000000-0000-0000-0000-00000000000b\"",
        "\"action\"",
        "\"condition\"",
        "\"or\"",
        "\"integer\"",
        "\"dictionary\"",
        "[{}]",
        "\"\\u0041\"",
    };
    switch (pick(5)) {
    case 0:
        lines.remove(line);
        break;
    case 1:
        lines.insert(line, lines[line]);
        break;
    case 2: {
        QByteArray& target = lines[line];
        const qsizetype colon = target.indexOf(" : ");
        if (colon >= 0) {
            const bool comma = target.endsWith(',');
            target = target.left(colon + 3) + values[pick(std::size(values))] + (comma ? "," : "");
        }
        break;
    }
    case 3:
        return text.left(pick(text.size()));
    default: {
        QByteArray bytes = text;
        static const char replacements[] = "{}[]\",:\\0123456789.eu \x01\xC3\xED\x80";
        bytes[pick(bytes.size())] = replacements[pick(sizeof replacements - 1)];
        return bytes;
    }
    }
    return lines.join('\n');
}

TEST(RuleFileReaderTest, DamagedFilesFailAlikeOrReadAlike) {
    std::mt19937 random(41);
    const QByteArray texts[] = {trickyDocument().toJson(), generatedDocument(4).toJson(),
                                manyRulesDocument(3).toJson()};
    for (const QByteArray& text : texts) {
        for (int i = 0; i < 700; ++i) {
            QByteArray mutated = damaged(text, random);
            if (i % 3 == 0) {
                mutated = damaged(mutated, random);
            }
            expectSameReading(mutated);
            if (HasFailure()) {
                return;
            }
        }
    }
}

// `text` with the `n`th occurrence (from 0) of `from` replaced by `to`.
QByteArray replacedAt(QByteArray text, int n, const QByteArray& from, const QByteArray& to) {
    qsizetype at = -1;
    for (int i = 0; i <= n; ++i) {
        at = text.indexOf(from, at + 1);
    }
    return at < 0 ? text : text.replace(at, from.size(), to);
}

// Files whose rules are long enough to be read in runs on several threads and decoded as each
// run hands them over: the same document, or the error of the first damaged rule in the file.
TEST(RuleFileReaderTest, LongRulesFilesReadAlikeThroughBothReaders) {
    const RuleFile document = manyRulesDocument(3600);
    const QByteArray text = document.toJson();
    ASSERT_GT(text.size(), 8.5e6);
    const QByteArray enabled = "\"isEnabled\" : true";
    const QByteArray notBoolean = "\"isEnabled\" : 1";
    const QByteArray stringTag = "\"type\" : \"string\"";
    const QByteArray version = "\"schemaVersion\" : 1";
    const struct {
        const char* name;
        QByteArray text;
    } cases[] = {
        {"whole", text},
        {"a damaged rule late", replacedAt(text, 3500, enabled, notBoolean)},
        // The later damage lies in a run that may be decoded first.
        {"two damaged rules",
         replacedAt(replacedAt(text, 3000, enabled, notBoolean), 400, stringTag, "\"type\" : \"strin\"")},
        {"a damaged rule and broken JSON after the rules",
         replacedAt(text, 1000, enabled, notBoolean).replace(version, "\"schemaVersion\" : 1,")},
        {"no version", QByteArray(text).replace(version, "\"schemaVersions\" : 1")},
        {"a short list of rules after the long one",
         QByteArray(text).replace(version, version + ",\n  \"rules\" : []")},
        {"a short list of rules before the long one", replacedAt(text, 0, "{\n", "{\n  \"rules\" : [],\n")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        expectSameReading(c.text);
    }
    EXPECT_TRUE(RuleFile::fromJson(text) == document);
    EXPECT_TRUE(RuleFile::fromSupportedJson(text) == document);
    // The version is checked before the rules are.
    const Outcome newer = outcome([&] {
        return RuleFile::fromSupportedJson(
            replacedAt(text, 10, enabled, notBoolean).replace(version, "\"schemaVersion\" : 2"));
    });
    EXPECT_TRUE(newer.error.startsWith(QStringLiteral("unsupported_schema_version")))
        << newer.error.toStdString();
}

} // namespace
