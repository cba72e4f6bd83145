// Loading and saving the rules file with 1,000 and 10,000 rules of two shapes. The full shape
// (about 6 KB a rule): a trigger with its configuration, a condition node, and a few actions
// with texts, numbers, applications and nested dictionaries. The compact shape (about 2.8 KB):
// a hotkey trigger and two or three actions. A third of the rules are in groups. A load reads,
// decodes and checks the whole file; a save checks and encodes the document, checks the file
// on disk when needed, rotates the backups and replaces the file atomically.

#include "model/json/json_reader.h"
#include "storage/file_operations.h"
#include "storage/rule_backups.h"
#include "storage/rule_file_coding.h"
#include "storage/rule_storage_operations.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace mivo {
namespace {

QUuid idFor(quint32 kind, quint32 n) { return QUuid(kind, 0, 0, 0, 0, 0, 0, 0, 0, 0, n & 0xff); }

QUuid ruleScopedID(quint32 rule, quint32 part) {
    return QUuid(rule, quint16(part), 0x4000, 0x80, 0, 0, 0, 0, 0, 0, 1);
}

RuleComponentInstance instance(quint32 rule, quint32 part, const char* key,
                               RuleComponentValue::Dictionary values) {
    return {ruleScopedID(rule, part), RuleComponentKey(QString::fromLatin1(key)), {std::move(values)}};
}

RuleNode node(quint32 rule, quint32 part, RuleNodeKind kind, QString title) {
    RuleNode result;
    result.id = ruleScopedID(rule, part);
    result.kind = kind;
    result.title = std::move(title);
    return result;
}

AutomationRule realisticRule(quint32 n, const std::vector<RuleGroup>& groups) {
    const QDateTime created = QDateTime(QDate(2024, 3, 1), QTime(9, 0), Qt::UTC).addSecs(qint64(n) * 97);
    AutomationRule rule;
    rule.id = ruleScopedID(n, 0);
    rule.title = QStringLiteral("Open the project notes and arrange windows %1").arg(n);
    rule.isEnabled = n % 4 != 0;
    rule.metadata.createdAt = created;
    rule.metadata.updatedAt = created.addDays(3);
    if (n % 3 == 0 && !groups.empty()) {
        rule.metadata.groupID = groups[n % groups.size()].id;
        rule.metadata.groupOrder = 100.0 * (n / 3 + 1);
    } else {
        rule.metadata.rootOrder = 100.0 * (n + 1);
    }

    RuleNode trigger = node(n, 1, RuleNodeKind::trigger, QStringLiteral("When the hotkey is pressed"));
    trigger.instances.push_back(instance(
        n, 2, "trigger.keyboard.hotkey",
        {{QStringLiteral("hotkey"),
          RuleComponentValue::dictionary(
              {{QStringLiteral("keyCode"), RuleComponentValue::integer(n % 120)},
               {QStringLiteral("modifiers"),
                RuleComponentValue::stringList({QStringLiteral("command"), QStringLiteral("shift")})}})}}));

    RuleNode condition = node(n, 3, RuleNodeKind::condition, QStringLiteral("Only in the editor"));
    condition.conditionMatchMode = n % 2 ? RuleConditionMatchMode::or_ : RuleConditionMatchMode::and_;
    condition.instances.push_back(
        instance(n, 4, "variable.frontmostApplication.name",
                 {{QStringLiteral("operator"), RuleComponentValue::string(QStringLiteral("contains"))},
                  {QStringLiteral("value"), RuleComponentValue::string(QStringLiteral("Text Editor"))}}));

    const int actionCount = 2 + int(n % 4);
    for (int a = 0; a < actionCount; ++a) {
        const quint32 part = 10 + quint32(a) * 2;
        RuleNode action = node(n, part, RuleNodeKind::action, QStringLiteral("Step %1").arg(a + 1));
        switch (a % 3) {
        case 0:
            action.instances.push_back(
                instance(n, part + 1, "action.application.open",
                         {{QStringLiteral("application"),
                           RuleComponentValue::application(
                               {QStringLiteral("Text Editor"), QStringLiteral("org.gnome.TextEditor"),
                                QStringLiteral("/usr/share/applications/org.gnome.TextEditor.desktop")})},
                          {QStringLiteral("activate"), RuleComponentValue::boolean(true)}}));
            break;
        case 1:
            action.instances.push_back(instance(
                n, part + 1, "action.keyboard.typeText",
                {{QStringLiteral("text"),
                  RuleComponentValue::string(
                      QStringLiteral("Meeting notes for {date}: agenda, decisions, actions %1").arg(n))},
                 {QStringLiteral("delay"), RuleComponentValue::number(0.05)}}));
            break;
        default:
            action.instances.push_back(instance(
                n, part + 1, "action.window.moveToScreen",
                {{QStringLiteral("target"),
                  RuleComponentValue::dictionary(
                      {{QStringLiteral("kind"), RuleComponentValue::string(QStringLiteral("frontmost"))},
                       {QStringLiteral("screen"), RuleComponentValue::string(QStringLiteral("HDMI-1"))},
                       {QStringLiteral("region"),
                        RuleComponentValue::array(
                            {RuleComponentValue::integer(0), RuleComponentValue::integer(0),
                             RuleComponentValue::integer(960), RuleComponentValue::integer(1080)})}})}}));
            break;
        }
        condition.children.push_back(std::move(action));
    }
    trigger.children.push_back(std::move(condition));
    rule.ruleData = std::move(trigger);
    return rule;
}

AutomationRule compactRule(quint32 n, const std::vector<RuleGroup>& groups) {
    AutomationRule rule = realisticRule(n, groups);
    RuleNode& trigger = rule.ruleData;
    trigger.children.clear();
    for (quint32 a = 0; a < 2 + n % 2; ++a) {
        const quint32 part = 10 + a * 2;
        RuleNode action = node(n, part, RuleNodeKind::action, QStringLiteral("Step %1").arg(a + 1));
        action.instances.push_back(
            instance(n, part + 1, "action.keyboard.typeText",
                     {{QStringLiteral("text"),
                       RuleComponentValue::string(QStringLiteral("Notes for {date} %1").arg(n))}}));
        trigger.children.push_back(std::move(action));
    }
    return rule;
}

enum class Shape { full, compact };

RuleFile realisticDocument(int ruleCount, int variant, Shape shape = Shape::full) {
    RuleFile file;
    const int groupCount = std::max(1, ruleCount / 50);
    for (int g = 0; g < groupCount; ++g) {
        RuleGroup group;
        group.id = idFor(0x6000 + quint32(g), quint32(g));
        group.title = QStringLiteral("Group %1").arg(g);
        group.metadata = {QDateTime(QDate(2024, 1, 1), QTime(8, 0), Qt::UTC),
                          QDateTime(QDate(2024, 2, 1), QTime(8, 0), Qt::UTC), 50.0 + 100.0 * g};
        file.groups.push_back(group);
    }
    for (int r = 0; r < ruleCount; ++r) {
        file.rules.push_back(shape == Shape::full ? realisticRule(quint32(r), file.groups)
                                                  : compactRule(quint32(r), file.groups));
    }
    // Saves alternate between two documents that differ in one title, as edits do.
    file.rules.front().title += QStringLiteral(" (edit %1)").arg(variant);
    return file;
}

// As the repository runs them: with its memory of the rules file it last read or wrote.
struct Workspace {
    QTemporaryDir root;
    RuleFileMemory memory;
    RuleStorageContext context{
        StorageLocations::under(root.path() + QLatin1String("/data"), root.path() + QLatin1String("/cache")),
        RuleBackupCalendar::system(), QDateTime::currentDateTimeUtc(), &memory};
};

void BM_LoadRules(benchmark::State& state) {
    Workspace workspace;
    std::vector<HandledStorageError> handled;
    const RuleFile document = realisticDocument(int(state.range(0)), 0, Shape(state.range(1)));
    saveRules(workspace.context, document, handled);
    for (auto _ : state) {
        RuleLoadResult result = loadRules(workspace.context, handled);
        benchmark::DoNotOptimize(result);
    }
    state.counters["fileBytes"] = double(encodeRuleFile(document).size());
}

void BM_SaveRules(benchmark::State& state) {
    Workspace workspace;
    std::vector<HandledStorageError> handled;
    const RuleFile documents[2] = {realisticDocument(int(state.range(0)), 0, Shape(state.range(1))),
                                   realisticDocument(int(state.range(0)), 1, Shape(state.range(1)))};
    saveRules(workspace.context, documents[1], handled);
    int next = 0;
    for (auto _ : state) {
        saveRules(workspace.context, documents[next], handled);
        next = 1 - next;
    }
    state.counters["fileBytes"] = double(encodeRuleFile(documents[0]).size());
}

// Every save lands in a minute of its own, so each one also writes a timed copy.
void BM_SaveRulesNewMinute(benchmark::State& state) {
    Workspace workspace;
    std::vector<HandledStorageError> handled;
    const RuleFile documents[2] = {realisticDocument(int(state.range(0)), 0, Shape(state.range(1))),
                                   realisticDocument(int(state.range(0)), 1, Shape(state.range(1)))};
    saveRules(workspace.context, documents[1], handled);
    const QString minutes = ruleBackupTierFolder(workspace.context.rulesFile(), RuleBackupTier::minutes);
    int next = 0;
    for (auto _ : state) {
        state.PauseTiming();
        for (const QString& name : listFolder(minutes)) {
            removeEntry(minutes + QLatin1Char('/') + name);
        }
        state.ResumeTiming();
        saveRules(workspace.context, documents[next], handled);
        next = 1 - next;
    }
}

// The document coding alone, to tell it from the file work.
void BM_EncodeRules(benchmark::State& state) {
    const RuleFile document = realisticDocument(int(state.range(0)), 0, Shape(state.range(1)));
    for (auto _ : state) {
        benchmark::DoNotOptimize(encodeRuleFile(document));
    }
}

void BM_DecodeRules(benchmark::State& state) {
    const QByteArray bytes = encodeRuleFile(realisticDocument(int(state.range(0)), 0, Shape(state.range(1))));
    for (auto _ : state) {
        benchmark::DoNotOptimize(decodeValidatedRules(bytes));
    }
}

// The reader's pass over the text alone, without building the document.
void BM_ParseRulesText(benchmark::State& state) {
    const QByteArray bytes = encodeRuleFile(realisticDocument(int(state.range(0)), 0, Shape(state.range(1))));
    for (auto _ : state) {
        benchmark::DoNotOptimize(ParsedJson::parse(bytes));
    }
}

// The same decoding through QJsonDocument's object tree, the way the rules file was read before
// it had a reader of its own.
void BM_DecodeRulesThroughQtTree(benchmark::State& state) {
    const QByteArray bytes = encodeRuleFile(realisticDocument(int(state.range(0)), 0, Shape(state.range(1))));
    for (auto _ : state) {
        benchmark::DoNotOptimize(RuleFile::fromJsonDocument(bytes));
    }
}

// Arguments: the rule count, then the shape (0 full, 1 compact).
void shapes(benchmark::internal::Benchmark* benchmark) {
    benchmark->ArgNames({"rules", "compact"});
    for (int shape : {0, 1}) {
        for (int count : {1000, 10000}) {
            benchmark->Args({count, shape});
        }
    }
    benchmark->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_LoadRules)->Apply(shapes);
BENCHMARK(BM_SaveRules)->Apply(shapes);
BENCHMARK(BM_SaveRulesNewMinute)->Apply(shapes);
BENCHMARK(BM_EncodeRules)->Apply(shapes);
BENCHMARK(BM_DecodeRules)->Apply(shapes);
BENCHMARK(BM_DecodeRulesThroughQtTree)->Apply(shapes);
BENCHMARK(BM_ParseRulesText)->Apply(shapes);

} // namespace
} // namespace mivo

BENCHMARK_MAIN();
