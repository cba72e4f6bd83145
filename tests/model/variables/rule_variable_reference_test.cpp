#include "model/json/json_coding.h"
#include "model/variables/rule_variable_reference.h"

#include <QJsonDocument>
#include <QSet>
#include <gtest/gtest.h>

using namespace mivo;
using Source = RuleVariableReference::Source;

namespace {

const QString kNode = QStringLiteral("11111111-2222-3333-4444-555555555555");
const QString kInstance = QStringLiteral("AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE");

RuleComponentValue dictionary(std::initializer_list<std::pair<const char*, RuleComponentValue>> entries) {
    RuleComponentValue::Dictionary map;
    for (const auto& [key, value] : entries) {
        map.emplace(QString::fromUtf8(key), value);
    }
    return RuleComponentValue::dictionary(std::move(map));
}

RuleComponentValue text(const QString& s) { return RuleComponentValue::string(s); }

} // namespace

TEST(RuleVariableReference, DictionaryReaderTrimsAndMapsRetiredKeys) {
    const auto reference = RuleVariableReference::fromComponentValue(dictionary({
        {"variableSource", text(" trigger ")},
        {"variableKey", text(" trigger.application-window.window-focus-changed.windowTitle\n")},
        {"producerNodeID", text(" " + kNode.toLower() + "\n")},
        {"producerInstanceID", text(kInstance)},
    }));
    ASSERT_TRUE(reference);
    EXPECT_EQ(reference->source, Source::trigger);
    EXPECT_EQ(reference->key, "trigger.application-window.focused-window-changed.windowTitle");
    EXPECT_EQ(reference->producerNodeID, QUuid::fromString(kNode));
    // Written back: upper-case ids, current key.
    const auto written = RuleVariableReference::componentValue(reference);
    EXPECT_EQ(*written.asDictionary()->at("producerNodeID").asString(), kNode.toUpper());
    EXPECT_EQ(RuleVariableReference::fromComponentValue(written), reference);
}

TEST(RuleVariableReference, MalformedDictionariesGiveNoReference) {
    const struct {
        const char* name;
        RuleComponentValue value;
    } cases[] = {
        {"not a dictionary", text("common")},
        {"empty dictionary", dictionary({})},
        {"capitalised source",
         dictionary({{"variableSource", text("Common")}, {"variableKey", text("common.a")}})},
        {"plural source", dictionary({{"variableSource", text("triggers")}, {"variableKey", text("k")}})},
        {"numeric key",
         dictionary({{"variableSource", text("common")}, {"variableKey", RuleComponentValue::integer(3)}})},
        {"blank key", dictionary({{"variableSource", text("common")}, {"variableKey", text("   ")}})},
        {"trigger without instance", dictionary({{"variableSource", text("trigger")},
                                                 {"variableKey", text("k")},
                                                 {"producerNodeID", text(kNode)}})},
        {"action with bad instance id", dictionary({{"variableSource", text("action")},
                                                    {"variableKey", text("k")},
                                                    {"producerNodeID", text(kNode)},
                                                    {"producerInstanceID", text("{" + kInstance + "}")}})},
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(RuleVariableReference::fromComponentValue(c.value)) << c.name;
    }
    EXPECT_TRUE(RuleVariableReference::componentValue(std::nullopt).asDictionary()->empty());
}

TEST(RuleVariableReference, CommonReferenceKeepsStrayIdsAndIdentityIsTheWholeValue) {
    const auto withId =
        RuleVariableReference::fromComponentValue(dictionary({{"variableSource", text("common")},
                                                              {"variableKey", text("common.clipboard-text")},
                                                              {"producerNodeID", text(kNode)}}));
    ASSERT_TRUE(withId);
    const RuleVariableReference plain{Source::common, std::nullopt, std::nullopt, "common.clipboard-text"};
    EXPECT_NE(*withId, plain);
    RuleVariableReference a{Source::action, QUuid::fromString(kNode), QUuid::fromString(kInstance),
                            "action.x.y"};
    RuleVariableReference b = a;
    b.producerInstanceID = QUuid::createUuid();
    QSet<RuleVariableReference> set{a, b, a};
    EXPECT_EQ(set.size(), 2);
}

TEST(RuleVariableReference, HashReadsEveryByteOfTheProducersIdentifiers) {
    // Producers with a counter in their first and last eight digits, which Qt's hash of a QUuid
    // folds into one value.
    QSet<size_t> hashes;
    for (int counter = 0; counter < 256; ++counter) {
        const QUuid node = QUuid::fromString(
            QStringLiteral("%1-0000-4000-8000-0000%1").arg(counter, 8, 16, QLatin1Char('0')));
        hashes.insert(qHash(
            RuleVariableReference{Source::action, node, QUuid::fromString(kInstance), "action.x.y"}, 0));
    }
    EXPECT_EQ(hashes.size(), 256);
}

TEST(RuleVariableReference, JsonFormRequiresSourceAndKeyButNotIds) {
    const auto read = [](const char* json) {
        return RuleVariableReference::fromJson(QJsonDocument::fromJson(json).object());
    };
    const auto reference = read(R"({"source": "action", "key": "action.desktop.toggle"})");
    EXPECT_EQ(reference.source, Source::action);
    EXPECT_FALSE(reference.producerNodeID);
    EXPECT_EQ(reference.key, "action.desktop.toggle-showing-desktop");
    EXPECT_EQ(RuleVariableReference::fromJson(reference.toJson()), reference);
    EXPECT_THROW(read(R"({"key": "k"})"), RuleDecodingError);
    EXPECT_THROW(read(R"({"source": "Common", "key": "k"})"), RuleDecodingError);
    EXPECT_THROW(read(R"({"source": "common", "key": "k", "producerNodeID": "nope"})"), RuleDecodingError);
}

TEST(TrimmedString, OnlyNonBlankStrings) {
    EXPECT_EQ(trimmedString(text(" \n a b \t")), "a b");
    EXPECT_FALSE(trimmedString(text(" \n ")));
    EXPECT_FALSE(trimmedString(RuleComponentValue::stringList({"a"})));
    EXPECT_EQ(referenceIdFromText(" " + kNode.toLower() + " "), QUuid::fromString(kNode));
}
