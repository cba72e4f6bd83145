#include "model/catalog/trigger_keys.h"
#include "model/document/rule_document_limits.h"
#include "model/document/rule_file.h"
#include "model/document/rule_repository_error.h"
#include "model/json/json_coding.h"
#include "model/json/json_reader.h"
#include "model/json/json_writer.h"
#include "model/rule_document_fixtures.h"
#include "platform/sim/simulated_clock.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <functional>
#include <gtest/gtest.h>
#include <limits>
#include <set>

using namespace mivo;
using namespace mivo::test;

namespace {

using Value = RuleComponentValue;

RuleComponentInstance instance(int id, const char* key, RuleComponentValue::Dictionary values = {}) {
    return {uuid(id), RuleComponentKey(key), {std::move(values)}};
}

RuleFile sampleFile() {
    RuleNode root = trigger(1, {condition(2, {action(3)}), action(4, {condition(5)})});
    root.title = "When / \"now\"";
    root.instances = {instance(10, TriggerKeys::systemWake.data())};
    root.children[0].conditionMatchMode = RuleConditionMatchMode::or_;
    root.children[0].instances = {
        instance(11, "common.clipboard-text",
                 {{"operator", Value::string("contains")}, {"value", Value::stringList({"a", "b/c"})}})};
    root.children[1].instances = {
        instance(12, "action.control.delay",
                 {{"seconds", Value::number(1.5)},
                  {"big", Value::integer(9007199254740993LL)},
                  {"when", Value::date(at(60))},
                  {"app", Value::application({QStringLiteral("Terminal"),
                                              QStringLiteral("org.gnome.Terminal"), std::nullopt})},
                  {"nested", Value::array({Value::dictionary({{"k", Value::null()}})})}})};

    AutomationRule first = rule(100, root);
    first.startBehavior = RuleStartBehavior::askBeforeRunning;
    first.metadata.groupID = uuid(200);
    first.metadata.groupOrder = 2.5;
    AutomationRule second = rule(101, trigger(1));
    second.isEnabled = false;
    second.notificationBehavior = RuleNotificationBehavior::showNotifications;
    second.metadata.rootOrder = -1;

    RuleFile file;
    file.rules = {first, second};
    file.groups = {group(200, 3)};
    return file;
}

template <typename Call> RuleRepositoryError repositoryError(Call&& call) {
    try {
        call();
    } catch (const RuleRepositoryError& error) {
        return error;
    }
    ADD_FAILURE() << "no RuleRepositoryError";
    return RuleRepositoryError::invalidRuleFile("none");
}

std::string invalidMessage(const RuleFile& file) {
    return repositoryError([&] { file.validate(); }).message().toStdString();
}

RuleNode chain(int levels) {
    RuleNode root = trigger(1);
    RuleNode* last = &root;
    for (int level = 2; level <= levels; ++level) {
        last->children.push_back(action(level));
        last = &last->children.back();
    }
    return root;
}

QByteArray withRule(const QByteArray& ruleJson) {
    return R"({"schemaVersion":1,"groups":[],"rules":[)" + ruleJson + "]}";
}

QByteArray ruleWithRoot(const QByteArray& rootJson) {
    return withRule(R"({"id":"00000000-0000-0000-0000-000000000001","title":"","isEnabled":true,
        "startBehavior":"runAutomatically","notificationBehavior":"staySilent",
        "metadata":{"createdAt":"2024-01-02T03:04:05Z","updatedAt":"2024-01-02T03:04:05Z"},"ruleData":)" +
                    rootJson + "}");
}

} // namespace

TEST(RuleFileTest, RoundTripsByteForByte) {
    const RuleFile file = sampleFile();
    const QByteArray written = file.toJson();
    const RuleFile read = RuleFile::fromJson(written);
    EXPECT_EQ(read, file);
    EXPECT_EQ(read.toJson(), written);
    EXPECT_NO_THROW(read.validate());
    EXPECT_TRUE(written.startsWith(
        "{\n  \"groups\" : [\n    {\n      \"id\" : \"00000000-0000-0000-0000-000000000200\""))
        << written.toStdString();
    EXPECT_TRUE(written.contains(R"("title" : "When \/ \"now\"")"));
    EXPECT_TRUE(written.contains(R"("value" : 9007199254740993)"));
}

// The file's text as the general writer gives it for the document's object tree.
QByteArray treeText(const RuleFile& file) {
    QJsonArray rules;
    for (const AutomationRule& rule : file.rules) {
        rules.append(rule.toJson());
    }
    QJsonArray groups;
    for (const RuleGroup& group : file.groups) {
        groups.append(group.toJson());
    }
    return writeJson(QJsonObject{{"schemaVersion", file.schemaVersion}, {"rules", rules}, {"groups", groups}},
                     JsonLayout::Pretty);
}

TEST(RuleFileTest, WritesTheBytesOfItsObjectTree) {
    const QString unpaired = QString(QChar(0xD800)) + "x" + QChar(0xDC00);
    const QString astral = QString::fromUtf16(u"\U0001F600");
    RuleFile tricky = sampleFile();
    tricky.schemaVersion = 7;
    tricky.rules[1].title = unpaired + astral + QString::fromUtf16(u"\u00e9\u4e2d\uffff\u0001\t");
    tricky.rules[1].metadata.rootOrder = 1e15; // whole: written as an integer
    tricky.rules[1].metadata.groupOrder = -0.0;
    tricky.groups[0].metadata.rootOrder = 1e20;
    tricky.rules[1].ruleData.instances = {instance(
        20, "k",
        {{QString(QChar(0xE000)), Value::number(0.1)}, // sorts before the surrogate pairs by code point
         {astral, Value::number(9007199254740993.0)},
         {unpaired, Value::dictionary({{astral, Value::integer(std::numeric_limits<qint64>::min())},
                                       {QString(QChar(0xFFFF)), Value::time(at(-3600))}})},
         {"", Value::dictionary({})},
         {"e", Value::array({})},
         {"l", Value::stringList({})},
         {"app", Value::application({})}})};
    RuleFile deepest;
    deepest.rules = {rule(1, chain(kRuleMaximumNodeLevels))};
    for (const RuleFile& file : {sampleFile(), tricky, deepest, RuleFile{}}) {
        EXPECT_EQ(file.toJson(), treeText(file));
    }

    // Where a document has several faults, the one reported stays the tree's first.
    RuleFile faulty;
    faulty.rules = {rule(1, chain(kRuleMaximumNodeLevels + 1))};
    faulty.rules[0].metadata.rootOrder = std::numeric_limits<double>::infinity();
    try {
        faulty.toJson();
        ADD_FAILURE() << "written";
    } catch (const RuleCodedError& error) {
        EXPECT_EQ(error.code(), "rule_tree_too_deep");
    }
}

// A text pasted from a file with a byte order mark begins with U+FEFF; it is text like any
// other, in titles and in keys (where it is not the empty key), through a save and a start.
TEST(RuleFileTest, AByteOrderMarkInsideTextsSurvivesASaveAndAStart) {
    const QString mark(QChar(0xFEFF));
    RuleFile file;
    file.rules = {rule(1)};
    file.rules[0].title = mark + "Rule 1";
    file.rules[0].ruleData.instances = {
        instance(10, "k", {{mark, Value::string(mark)}, {"", Value::string("empty")}})};
    file.groups = {group(2)};
    file.groups[0].title = mark;

    const QByteArray written = file.toJson();
    EXPECT_FALSE(written.contains("\xEF\xBB\xBF")) << written.toStdString();
    EXPECT_TRUE(written.contains(R"("title" : "\ufeffRule 1")")) << written.toStdString();
    // Files written before U+FEFF was escaped hold it as raw bytes, also where a text begins.
    QByteArray raw = written;
    raw.replace("\\ufeff", "\xEF\xBB\xBF");
    ASSERT_NE(raw, written);
    // The file's own byte order mark, before the document, is skipped.
    for (const QByteArray& text : {written, raw, "\xEF\xBB\xBF" + raw}) {
        const RuleFile read = RuleFile::fromJson(text);
        EXPECT_EQ(read, file) << text.toStdString();
        ASSERT_EQ(read.rules.size(), 1u);
        EXPECT_EQ(read.rules[0].title, mark + "Rule 1");
        EXPECT_EQ(read.rules[0].ruleData.instances.at(0).configuration.values.size(), 2u);
        EXPECT_EQ(read.toJson(), written);
    }
}

TEST(RuleFileTest, OmitsAbsentMembersAndDefaultsThemOnReading) {
    const QByteArray written = sampleFile().toJson();
    // Only the "or" node writes its mode; leaves write no "children"; orders only when present.
    EXPECT_EQ(written.count("\"conditionMatchMode\""), 1);
    EXPECT_EQ(written.count("\"children\""), 3);
    EXPECT_EQ(written.count("\"groupOrder\""), 1);
    EXPECT_EQ(written.count("\"rootOrder\""), 2);
    EXPECT_EQ(written.count("\"groupID\""), 1);
    EXPECT_EQ(written.count("\"instances\" : []"), 3);

    const RuleFile read = RuleFile::fromJson(ruleWithRoot(R"({"id":"00000000-0000-0000-0000-000000000002",
        "kind":"trigger","title":"t","instances":[],"children":[],"conditionMatchMode":"and","unknown":1})"));
    EXPECT_TRUE(read.rules[0].ruleData.children.empty());
    EXPECT_EQ(read.rules[0].ruleData.conditionMatchMode, RuleConditionMatchMode::and_);
    EXPECT_FALSE(read.rules[0].metadata.groupID);
    const QByteArray rewritten = read.toJson();
    for (const char* absent :
         {"children", "conditionMatchMode", "unknown", "groupID", "rootOrder", "groupOrder"}) {
        EXPECT_FALSE(rewritten.contains(absent)) << absent;
    }
    const RuleFile nulls =
        RuleFile::fromJson(withRule(R"({"id":"00000000-0000-0000-0000-000000000001","title":"",
        "isEnabled":true,"startBehavior":"runAutomatically","notificationBehavior":"staySilent",
        "ruleData":{"id":"00000000-0000-0000-0000-000000000002","kind":"trigger","title":"","instances":[],
                    "children":null,"conditionMatchMode":null},
        "metadata":{"createdAt":"2024-01-02T03:04:05Z","updatedAt":"2024-01-02T03:04:05Z","groupID":null,
                    "rootOrder":null}})"));
    EXPECT_FALSE(nulls.rules[0].metadata.groupID);
    EXPECT_FALSE(nulls.rules[0].metadata.rootOrder);
}

TEST(RuleFileTest, MalformedDocumentsFailAsInvalidRulesFiles) {
    const QByteArray node = R"("id":"00000000-0000-0000-0000-000000000002","title":"","instances":[])";
    const struct {
        QByteArray json;
        const char* reason;
    } cases[] = {
        {"not json", nullptr},
        {"[]", "The data is not a JSON object."},
        {R"({"schemaVersion":1,"rules":[]})", "groups: missing."},
        {R"({"schemaVersion":"1","rules":[],"groups":[]})",
         "schemaVersion: expected an integer, found a string."},
        {ruleWithRoot("{" + node + R"(,"kind":"Trigger"})"),
         "rules[0].ruleData.kind: unknown value \"Trigger\"."},
        {ruleWithRoot(R"({"id":"00000000-0000-0000-0000-000000000002","title":"","kind":"trigger"})"),
         "rules[0].ruleData.instances: missing."},
        {ruleWithRoot("{" + node + R"(,"kind":"trigger","children":[{"kind":"action","id":"x"}]})"),
         "rules[0].ruleData.children[0].id: expected a UUID."},
        {ruleWithRoot("{" + node +
                      R"(,"kind":"trigger","instances":[{"id":"00000000-0000-0000-0000-000000000003",
            "key":"k","configuration":{"values":{"n":{"type":"integer","value":2.5}}}}]})"),
         "rules[0].ruleData.instances[0].configuration.values.n.value: expected a whole number within the "
         "64-bit range."},
        {withRule(R"({"id":"00000000-0000-0000-0000-000000000001"})"), "rules[0].title: missing."},
        {R"({"schemaVersion":1,"rules":[],"groups":[{"id":"00000000-0000-0000-0000-000000000001","title":"",
            "metadata":{"createdAt":"2024-01-02T03:04:05Z","updatedAt":"2024-01-02T03:04:05Z"}}]})",
         "groups[0].metadata.rootOrder: missing."},
    };
    for (const auto& c : cases) {
        const RuleRepositoryError error = repositoryError([&] { RuleFile::fromJson(c.json); });
        EXPECT_EQ(error.kind(), RuleRepositoryError::Kind::invalidRuleFile) << c.json.toStdString();
        EXPECT_EQ(error.code(), "invalid_rule_file");
        if (c.reason) {
            EXPECT_EQ(error.reason().toStdString(), c.reason);
            EXPECT_EQ(error.message(), "Invalid rules file: " + QString::fromUtf8(c.reason));
        }
    }
}

TEST(RuleFileTest, HeaderIsReadAloneFirst) {
    EXPECT_EQ(RuleFileHeader::fromJson(R"({"schemaVersion":2,"rules":"anything"})").schemaVersion, 2);
    EXPECT_EQ(repositoryError([] { RuleFileHeader::fromJson(R"({"rules":[]})"); }).kind(),
              RuleRepositoryError::Kind::invalidRuleFile);
}

TEST(RuleFileTest, StructuralChecksReportTheFirstProblemInOrder) {
    RuleFile file;
    file.schemaVersion = 2;
    file.rules = {rule(1, action(2))};
    const RuleRepositoryError version = repositoryError([&] { file.validate(); });
    EXPECT_EQ(version.kind(), RuleRepositoryError::Kind::unsupportedSchemaVersion);
    EXPECT_EQ(version.schemaVersion(), 2);
    EXPECT_EQ(version.message(), "Unsupported rules schema version 2.");

    const std::string R1 = "00000000-0000-0000-0000-000000000001";
    const std::string G = "00000000-0000-0000-0000-000000000050";
    AutomationRule inMissingGroup = rule(1, action(2));
    inMissingGroup.metadata.groupID = uuid(50);
    const struct {
        RuleFile file;
        std::string message;
    } cases[] = {
        {{1, {}, {group(7), group(7)}},
         "Invalid rules file: Duplicate group id 00000000-0000-0000-0000-000000000007."},
        {{1, {rule(1), inMissingGroup}, {}}, "Invalid rules file: Duplicate rule id " + R1 + "."},
        {{1, {inMissingGroup}, {}},
         "Invalid rules file: Rule " + R1 + " references missing group " + G + "."},
        {{1, {rule(1, condition(2))}, {}},
         "Invalid rules file: Rule " + R1 + " root node must be a trigger."},
        {{1, {rule(1, trigger(2, {condition(3, {trigger(4)})}))}, {}},
         "Invalid rules file: Rule " + R1 + " has an invalid trigger child under condition."},
        {{1, {rule(1, trigger(2, {action(3, {action(5, {action(3)})}), trigger(6)}))}, {}},
         "Invalid rules file: Rule " + R1 + " has duplicate node id 00000000-0000-0000-0000-000000000003."},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(invalidMessage(c.file), c.message);
    }

    const std::vector<RuleFile> valid = {
        {1, {}, {}},
        {1, {rule(1, trigger(2, {action(3, {condition(4), action(5)})}))}, {group(9)}},
        {1,
         {rule(1, trigger(1)), rule(2, trigger(1))},
         {}}, // node ids repeat across rules and match rule ids
    };
    for (const RuleFile& ok : valid) {
        EXPECT_NO_THROW(ok.validate());
    }
    AutomationRule grouped = rule(1);
    grouped.metadata.groupID = uuid(50);
    EXPECT_NO_THROW(RuleFile::validateRule(grouped));
    EXPECT_EQ(repositoryError([] { RuleFile::validateRule(rule(1, action(2))); }).reason().toStdString(),
              "Rule " + R1 + " root node must be a trigger.");
}

// Many rules are read and checked in runs on several threads: the problem reported is still
// the one a single pass in file order meets first.
TEST(RuleFileTest, ManyRulesReportTheFirstProblemInFileOrder) {
    const auto manyRules = [](int count) {
        RuleFile file;
        for (int i = 0; i < count; ++i) {
            AutomationRule made = rule(1000 + i, trigger(1, {action(2)}));
            made.title = QStringLiteral("Rule %1").arg(i);
            file.rules.push_back(made);
        }
        return file;
    };
    const RuleFile file = manyRules(900);
    const QByteArray text = file.toJson();
    EXPECT_EQ(RuleFile::fromJson(text), file);

    // Rules whose titles are numbers: the first in the file is named.
    const auto withNumberTitles = [&](std::initializer_list<int> rules) {
        QByteArray damaged = text;
        for (const int i : rules) {
            const QByteArray title = "\"title\" : \"Rule " + QByteArray::number(i) + "\"";
            EXPECT_TRUE(damaged.contains(title));
            damaged.replace(title, "\"title\" : " + QByteArray::number(i));
        }
        return repositoryError([&] { RuleFile::fromJson(damaged); }).reason().toStdString();
    };
    EXPECT_EQ(withNumberTitles({850, 120, 640}), "rules[120].title: expected a string, found a number.");
    EXPECT_EQ(withNumberTitles({899}), "rules[899].title: expected a string, found a number.");
    EXPECT_EQ(withNumberTitles({0, 1}), "rules[0].title: expected a string, found a number.");

    // A rule's own problem against the checks across rules, whichever comes first.
    const std::string rootMustBeATrigger = " root node must be a trigger.";
    const auto id = [](int i) {
        return uuidText(uuid(1000 + i)).toStdString();
    };
    const struct {
        int ownProblemAt;
        int duplicateIDAt;
        std::string message;
    } cases[] = {
        {700, 300, "Invalid rules file: Duplicate rule id " + id(10) + "."},
        {200, 300, "Invalid rules file: Rule " + id(200) + rootMustBeATrigger},
        {899, 898, "Invalid rules file: Duplicate rule id " + id(10) + "."},
        {5, 899, "Invalid rules file: Rule " + id(5) + rootMustBeATrigger},
    };
    for (const auto& c : cases) {
        RuleFile invalid = file;
        invalid.rules[size_t(c.ownProblemAt)].ruleData = action(1);
        // A second problem later in the same run changes nothing.
        if (c.ownProblemAt + 1 < 900) {
            invalid.rules[size_t(c.ownProblemAt) + 1].ruleData = condition(1);
        }
        invalid.rules[size_t(c.duplicateIDAt)].id = uuid(1010);
        EXPECT_EQ(invalidMessage(invalid), c.message) << c.ownProblemAt << " " << c.duplicateIDAt;
    }
}

TEST(RuleFileTest, EqualNodeTitlesOfALongFileShareOneText) {
    // Long enough for its rules to be read in runs (8 MiB); most nodes keep the title they were
    // made with, some have titles of their own (escaped, other scripts).
    const int rules = 8000;
    RuleFile file;
    for (int i = 0; i < rules; ++i) {
        AutomationRule made = rule(1000 + i, trigger(1, {action(2), condition(3, {action(4)})}));
        if (i % 7 == 0) {
            made.ruleData.children[0].title = QStringLiteral("Réunion \"%1\"").arg(i);
        }
        file.rules.push_back(made);
    }
    const QByteArray text = file.toJson();
    const RuleFile read = RuleFile::fromJson(text);
    ASSERT_EQ(read, file);
    std::set<const QChar*> texts;
    qsizetype nodes = 0;
    for (const AutomationRule& made : read.rules) {
        std::vector<const RuleNode*> pending{&made.ruleData};
        while (!pending.empty()) {
            const RuleNode* const next = pending.back();
            pending.pop_back();
            ++nodes;
            texts.insert(next->title.constData());
            for (const RuleNode& child : next->children) {
                pending.push_back(&child);
            }
        }
    }
    // The titles of their own, and each run's one copy of the three made ones.
    EXPECT_LT(qsizetype(texts.size()), rules / 7 + 1 + 3 * 64)
        << nodes << " nodes, " << text.size() << " bytes";
}

TEST(RuleFileTest, NodeDepthIsBoundedOnWritingAndReading) {
    RuleFile file;
    file.rules = {rule(1, chain(kRuleMaximumNodeLevels))};
    const QByteArray deepest = file.toJson();
    EXPECT_EQ(RuleFile::fromJson(deepest), file);

    file.rules = {rule(1, chain(kRuleMaximumNodeLevels + 1))};
    try {
        file.toJson();
        ADD_FAILURE() << "written";
    } catch (const RuleCodedError& error) {
        EXPECT_EQ(error.code(), "rule_tree_too_deep");
    }

    // The same tree one level deeper, written by hand, is refused like any malformed file.
    QByteArray tooDeep = deepest;
    const QByteArray leaf = R"("kind" : "action",)";
    const qsizetype last = tooDeep.indexOf(leaf); // the deepest node is written first
    tooDeep.insert(last + leaf.size(), R"( "children" : [{"id":"00000000-0000-0000-0000-000000009999",
        "kind":"action","title":"","instances":[]}],)");
    ASSERT_FALSE(QJsonDocument::fromJson(tooDeep).isNull());
    const RuleRepositoryError error = repositoryError([&] { RuleFile::fromJson(tooDeep); });
    EXPECT_EQ(error.kind(), RuleRepositoryError::Kind::invalidRuleFile);
    EXPECT_TRUE(error.reason().contains("nodes nest more than 256 levels")) << error.reason().toStdString();
}

TEST(RuleFileTest, NonFiniteOrdersFailTheWrite) {
    RuleFile file;
    file.rules = {rule(1)};
    file.rules[0].metadata.rootOrder = std::numeric_limits<double>::infinity();
    try {
        file.toJson();
        ADD_FAILURE() << "written";
    } catch (const RuleCodedError& error) {
        EXPECT_EQ(error.code(), "json_non_finite_number");
    }
}

// What toJson and writeJson in blocks give: the text, or the failure's code.
QString writeOutcome(const RuleFile& file) {
    QString whole;
    try {
        whole = QString::fromUtf8(file.toJson());
    } catch (const RuleCodedError& error) {
        whole = error.code();
    }
    QByteArray blocks;
    try {
        file.writeJson(4096, [&](QByteArrayView block) { blocks.append(block); });
    } catch (const RuleCodedError& error) {
        blocks = error.code().toUtf8();
    }
    EXPECT_EQ(whole, QString::fromUtf8(blocks));
    return whole;
}

TEST(RuleFileTest, NoTextIsWrittenThatTheReaderRefusesForItsLength) {
    const QString atBound(kRuleTextLengthLimit, u'x');
    const struct {
        const char* name;
        std::function<void(RuleFile&)> change;
        bool written;
    } cases[] = {
        {"rule title at the bound", [&](RuleFile& f) { f.rules[0].title = atBound; }, true},
        {"rule title past it", [&](RuleFile& f) { f.rules[0].title = atBound + u'x'; }, false},
        // Six bytes each as written ("\u0001"): read back as the characters they stand for.
        {"escaped characters at the bound",
         [&](RuleFile& f) { f.rules[0].title = QString(kRuleTextLengthLimit, QChar(1)); }, true},
        {"characters of three bytes at the bound",
         [&](RuleFile& f) { f.groups[0].title = QString(kRuleTextLengthLimit, QChar(0x20AC)); }, true},
        {"group title past it",
         [&](RuleFile& f) { f.groups[0].title = QString(kRuleTextLengthLimit + 1, QChar(0x20AC)); }, false},
        {"node title past it", [&](RuleFile& f) { f.rules[0].ruleData.title = atBound + u'x'; }, false},
        {"value past it",
         [&](RuleFile& f) {
             f.rules[0].ruleData.instances = {{uuid(9),
                                               RuleComponentKey("k"),
                                               {{{QStringLiteral("text"), Value::string(atBound + u'x')}}}}};
         },
         false},
        {"dictionary key past it",
         [&](RuleFile& f) {
             f.rules[0].ruleData.instances = {
                 {uuid(9),
                  RuleComponentKey("k"),
                  {{{QStringLiteral("map"), Value::dictionary({{atBound + u'x', Value::boolean(true)}})}}}}};
         },
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RuleFile file;
        file.rules = {rule(1, trigger(2))};
        file.groups = {group(3, 1)};
        c.change(file);
        const QString outcome = writeOutcome(file);
        if (!c.written) {
            EXPECT_EQ(outcome, "json_text_too_long");
            continue;
        }
        EXPECT_EQ(RuleFile::fromJson(outcome.toUtf8()), file);
        EXPECT_EQ(RuleFile::ruleFromJson(writeJson(file.rules[0].toJson(), JsonLayout::Pretty)),
                  file.rules[0]);
    }
}

TEST(RuleFileTest, ATextPastTheBoundIsRefusedBeforeItIsDecoded) {
    RuleFile file;
    file.rules = {rule(1, trigger(2))};
    file.rules[0].title = QStringLiteral("TITLE");
    const QByteArray written = file.toJson();
    QByteArray tooLong = written;
    tooLong.replace("TITLE", QByteArray(kRuleTextLengthLimit + 1, 'x'));
    try {
        RuleFile::fromSupportedJson(tooLong);
        ADD_FAILURE() << "read";
    } catch (const JsonTextTooLongError& error) {
        EXPECT_EQ(error.offset(), written.indexOf("TITLE"));
        EXPECT_EQ(error.limit(), kRuleTextLengthLimit);
    }
    // An imported rule's text: refused as malformed.
    QByteArray rule = writeJson(file.rules[0].toJson(), JsonLayout::Pretty);
    rule.replace("TITLE", QByteArray(kRuleTextLengthLimit + 1, 'x'));
    const RuleRepositoryError imported = repositoryError([&] { RuleFile::ruleFromJson(rule); });
    EXPECT_EQ(imported.kind(), RuleRepositoryError::Kind::invalidRuleFile);
    EXPECT_TRUE(
        imported.reason().endsWith("is longer than 1,048,576 characters, the most that is read of one text."))
        << imported.reason().toStdString();
}

TEST(RuleFileTest, InstancesAreCompletedAndRetiredKeysMappedOnReading) {
    RuleFile file;
    file.rules = {rule(1)};
    file.rules[0].ruleData.instances = {instance(5, "action.desktop.toggle")};
    int completed = 0;
    const RuleFile read = RuleFile::fromJson(file.toJson(), [&](RuleComponentInstance& instance) {
        ++completed;
        instance.configuration.values.emplace("added", Value::boolean(true));
    });
    EXPECT_EQ(completed, 1);
    const RuleComponentInstance& back = read.rules[0].ruleData.instances[0];
    EXPECT_EQ(back.key.rawValue(), "action.desktop.toggle-showing-desktop");
    EXPECT_EQ(back.configuration.values.count("added"), 1u);
}

TEST(RuleDocumentTest, EqualityIsDeepAndOrdered) {
    const AutomationRule base = rule(1, trigger(2, {action(3), action(4)}));
    AutomationRule changed = base;
    std::swap(changed.ruleData.children[0], changed.ruleData.children[1]);
    EXPECT_NE(changed, base);
    changed = base;
    changed.ruleData.children[1].instances.push_back({uuid(8), RuleComponentKey("k"), {}});
    EXPECT_NE(changed, base);
    changed = base;
    changed.metadata.updatedAt = at(1);
    EXPECT_NE(changed, base);
    changed = base;
    changed.metadata.createdAt = at().toOffsetFromUtc(7200);
    EXPECT_EQ(changed, base);

    RuleGroup other = group(1);
    other.metadata.updatedAt = at(5);
    EXPECT_NE(other, group(1));
}

TEST(RuleDocumentTest, FractionalTimesAreDroppedByTheFileButNotByTheClockStamp) {
    AutomationRule fractional = rule(1);
    fractional.metadata.updatedAt = at().addMSecs(600);
    RuleFile file;
    file.rules = {fractional};
    EXPECT_NE(RuleFile::fromJson(file.toJson()).rules[0], fractional);

    SimulatedClock clock(at().addMSecs(987));
    AutomationRule stamped = rule(1);
    stamped.metadata.createdAt = ruleTimestamp(clock);
    stamped.metadata.markUpdated(clock);
    EXPECT_EQ(stamped.metadata.updatedAt, at());
    file.rules = {stamped};
    EXPECT_EQ(RuleFile::fromJson(file.toJson()).rules[0], stamped);
}

TEST(RuleDocumentTest, EnumerationsUseTheirStoredStrings) {
    QStringList names;
    for (RuleNodeKind kind : allRuleNodeKinds()) {
        names << storedString(kind);
        EXPECT_EQ(allowedChildKinds(kind),
                  (QList<RuleNodeKind>{RuleNodeKind::condition, RuleNodeKind::action}));
    }
    for (RuleConditionMatchMode mode : allRuleConditionMatchModes()) {
        names << storedString(mode);
    }
    for (RuleStartBehavior behavior : allRuleStartBehaviors()) {
        names << storedString(behavior);
    }
    for (RuleNotificationBehavior behavior : allRuleNotificationBehaviors()) {
        names << storedString(behavior);
    }
    EXPECT_EQ(
        names.join(','),
        "trigger,condition,action,and,or,runAutomatically,askBeforeRunning,showNotifications,staySilent");
    EXPECT_EQ(ruleNodeKindFromStoredString("Trigger"), std::nullopt);
    EXPECT_EQ(ruleStartBehaviorFromStoredString("askBeforeRunning"), RuleStartBehavior::askBeforeRunning);
}
