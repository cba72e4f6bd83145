// Loading and saving the rules file with 1,000 and 10,000 rules (loading also 100,000) made of the real
// catalogue: every trigger and action kind with the configuration a new instance gets, and conditions on the
// common variables (see catalogue_rule_documents.h). A load reads, decodes and checks the whole
// file; a save checks and encodes the document, checks the file on disk when needed, rotates the
// backups and replaces the file atomically.
//
// The allocator is set up as the application's start sets it (configureAllocatorForLongRunning:
// a fixed trim bound and mapping threshold), which is what a load costs there. With
// MIVO_BENCH_ALLOCATOR=default it keeps glibc's default settings instead; the allocator in use
// is printed in the context and in each row's label.

#include "model/json/json_reader.h"
#include "platform/freed_memory.h"
#include "storage/catalogue_rule_documents.h"
#include "storage/file_operations.h"
#include "storage/rule_backups.h"
#include "storage/rule_file_coding.h"
#include "storage/rule_storage_operations.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <limits>

namespace mivo {
namespace {

const CatalogueRuleDocuments* g_documents = nullptr;

const char* allocatorName() {
    return allocatorConfiguredForLongRunning() ? "long-running allocator" : "default allocator";
}

RuleFile catalogueDocument(benchmark::State& state, int variant = 0) {
    state.SetLabel(allocatorName());
    state.counters["triggerKinds"] = double(g_documents->triggerKinds());
    state.counters["actionKinds"] = double(g_documents->actionKinds());
    state.counters["variableKinds"] = double(g_documents->variableKinds());
    return g_documents->document(int(state.range(0)), variant);
}

// As the repository runs them: with its memory of the rules file it last read or wrote.
struct Workspace {
    QTemporaryDir root;
    RuleFileMemory memory;
    RuleStorageContext context{
        StorageLocations::under(root.path() + QLatin1String("/data"), root.path() + QLatin1String("/cache")),
        RuleBackupCalendar::system(), QDateTime::currentDateTimeUtc(), &memory};
};

/// Fails the benchmark unless `file` holds the rules it was made with.
void expectRules(benchmark::State& state, const RuleFile& file) {
    if (qint64(file.rules.size()) != state.range(0)) {
        state.SkipWithError(QStringLiteral("%1 rules read, %2 expected")
                                .arg(file.rules.size())
                                .arg(state.range(0))
                                .toUtf8()
                                .constData());
    }
}

/// Fails the benchmark unless the rules file on disk holds `expected`.
void expectFile(benchmark::State& state, const Workspace& workspace, const QByteArray& expected) {
    if (readWholeFile(workspace.context.rulesFile()) != expected) {
        state.SkipWithError("the rules file does not hold the last document saved");
    }
}

void BM_LoadRules(benchmark::State& state) {
    Workspace workspace;
    std::vector<HandledStorageError> handled;
    const RuleFile document = catalogueDocument(state);
    saveRules(workspace.context, document, handled);
    RuleLoadResult result;
    for (auto _ : state) {
        RuleLoadResult loaded = loadRules(workspace.context, handled);
        // The application keeps what it loaded: freeing the previous document is not timed.
        state.PauseTiming();
        result = std::move(loaded);
        state.ResumeTiming();
    }
    expectRules(state, result.file);
    if (result.recovery || result.file != document) {
        state.SkipWithError("the load did not give the saved document back");
    }
    state.counters["fileBytes"] = double(encodeRuleFile(document).size());
    // The same-run reference: reading the file's bytes alone, the fastest of a few reads.
    double fastestRead = std::numeric_limits<double>::infinity();
    for (int i = 0; i < 5; ++i) {
        QElapsedTimer timer;
        timer.start();
        const QByteArray bytes = readWholeFile(workspace.context.rulesFile());
        fastestRead = std::min(fastestRead, double(timer.nsecsElapsed()) / 1e6);
        benchmark::DoNotOptimize(bytes.constData());
    }
    state.counters["readBytesMs"] = fastestRead;
}

void BM_SaveRules(benchmark::State& state) {
    Workspace workspace;
    std::vector<HandledStorageError> handled;
    const RuleFile documents[2] = {catalogueDocument(state, 0), catalogueDocument(state, 1)};
    saveRules(workspace.context, documents[1], handled);
    int next = 0;
    for (auto _ : state) {
        saveRules(workspace.context, documents[next], handled);
        next = 1 - next;
    }
    expectFile(state, workspace, encodeRuleFile(documents[1 - next]));
    state.counters["fileBytes"] = double(encodeRuleFile(documents[0]).size());
}

// Every save lands in a minute of its own, so each one also writes a timed copy.
void BM_SaveRulesNewMinute(benchmark::State& state) {
    Workspace workspace;
    std::vector<HandledStorageError> handled;
    const RuleFile documents[2] = {catalogueDocument(state, 0), catalogueDocument(state, 1)};
    saveRules(workspace.context, documents[1], handled);
    const QString minutes = ruleBackupTierFolder(workspace.context.rulesFile(), RuleBackupTier::minutes);
    int next = 0;
    qsizetype copies = 0;
    for (auto _ : state) {
        state.PauseTiming();
        for (const QString& name : listFolder(minutes)) {
            removeEntry(minutes + QLatin1Char('/') + name);
        }
        state.ResumeTiming();
        saveRules(workspace.context, documents[next], handled);
        next = 1 - next;
        state.PauseTiming();
        copies += listFolder(minutes).size();
        state.ResumeTiming();
    }
    expectFile(state, workspace, encodeRuleFile(documents[1 - next]));
    if (copies < qsizetype(state.iterations())) {
        state.SkipWithError("a save wrote no timed copy");
    }
}

// The document coding alone, to tell it from the file work.
void BM_EncodeRules(benchmark::State& state) {
    const RuleFile document = catalogueDocument(state);
    qsizetype bytes = 0;
    for (auto _ : state) {
        const QByteArray encoded = encodeRuleFile(document);
        bytes = encoded.size();
        benchmark::DoNotOptimize(encoded);
    }
    if (bytes < 100 * state.range(0)) {
        state.SkipWithError("the encoding is too short to hold the rules");
    }
}

void BM_DecodeRules(benchmark::State& state) {
    const RuleFile document = catalogueDocument(state);
    const QByteArray bytes = encodeRuleFile(document);
    RuleFile file;
    for (auto _ : state) {
        RuleFile decoded = decodeValidatedRules(bytes);
        state.PauseTiming();
        file = std::move(decoded);
        state.ResumeTiming();
    }
    expectRules(state, file);
    if (file != document) {
        state.SkipWithError("the decoded document differs from the one written");
    }
}

// The reader's pass over the text alone, without building the document.
void BM_ParseRulesText(benchmark::State& state) {
    const QByteArray bytes = encodeRuleFile(catalogueDocument(state));
    bool parsed = false;
    for (auto _ : state) {
        const std::optional<ParsedJson> json = ParsedJson::parse(bytes);
        parsed = json.has_value();
        benchmark::DoNotOptimize(json);
    }
    if (!parsed) {
        state.SkipWithError("the reader refused the rules file");
    }
}

// The same decoding through QJsonDocument's object tree, the way the rules file was read before
// it had a reader of its own.
void BM_DecodeRulesThroughQtTree(benchmark::State& state) {
    const RuleFile document = catalogueDocument(state);
    const QByteArray bytes = encodeRuleFile(document);
    RuleFile file;
    for (auto _ : state) {
        RuleFile decoded = RuleFile::fromJsonDocument(bytes);
        state.PauseTiming();
        file = std::move(decoded);
        state.ResumeTiming();
    }
    expectRules(state, file);
    if (file != document) {
        state.SkipWithError("the decoded document differs from the one written");
    }
}

// The snapshot of the document a save takes of the store's rules, on the main thread, before the
// repository's worker checks, encodes and writes it.
void BM_CopyDocument(benchmark::State& state) {
    const RuleFile document = catalogueDocument(state);
    RuleFile copy;
    for (auto _ : state) {
        RuleFile made = document;
        state.PauseTiming();
        copy = std::move(made);
        state.ResumeTiming();
    }
    expectRules(state, copy);
}

// The argument: the rule count. The coding runs on several threads, so the CPU time is the
// whole process's and the iterations follow the time that passed.
void ruleCounts(benchmark::internal::Benchmark* benchmark) {
    benchmark->ArgNames({"rules"});
    for (int count : {1000, 10000}) {
        benchmark->Arg(count);
    }
    benchmark->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
}

// 100,000 rules: the size of a very large rules file, below the bound a rules file is read
// up to (kRuleFileByteLimit).
BENCHMARK(BM_LoadRules)->Apply(ruleCounts)->Arg(100000);
BENCHMARK(BM_SaveRules)->Apply(ruleCounts);
BENCHMARK(BM_SaveRulesNewMinute)->Apply(ruleCounts);
BENCHMARK(BM_EncodeRules)->Apply(ruleCounts);
BENCHMARK(BM_DecodeRules)->Apply(ruleCounts);
BENCHMARK(BM_DecodeRulesThroughQtTree)->Apply(ruleCounts);
BENCHMARK(BM_ParseRulesText)->Apply(ruleCounts);
BENCHMARK(BM_CopyDocument)->Apply(ruleCounts);

} // namespace
} // namespace mivo

int main(int argc, char** argv) {
    // As the application's own start does, before any thread.
    if (qgetenv("MIVO_BENCH_ALLOCATOR") != "default") {
        mivo::configureAllocatorForLongRunning();
    }
    QCoreApplication app(argc, argv);
    const mivo::CatalogueRuleDocuments documents;
    mivo::g_documents = &documents;
    benchmark::AddCustomContext("allocator", mivo::allocatorName());
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
