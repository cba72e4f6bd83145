// Feeds arbitrary bytes to the rules-file reader. Beyond crashes and sanitizer reports it
// checks the promises the rest of the program relies on: reading fails only with
// RuleRepositoryError; whatever was read can be written; what was written reads back to a
// document that writes the same bytes; the tree operations keep a read tree writable.
#include "model/document/rule_change_signature.h"
#include "model/document/rule_file.h"
#include "model/document/rule_navigation_ordering.h"
#include "model/document/rule_node_tree.h"
#include "model/document/rule_repository_error.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

using namespace mivo;

namespace {

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "rules_file_fuzzer: %s\n", what);
    std::abort();
}

void exerciseTree(const AutomationRule& rule) {
    (void)signature(rule);
    (void)triggerSignature(rule, true);
    (void)rule.ruleData.hasSameStructure(rule.ruleData);
    (void)rule.ruleData.containsKind(RuleNodeKind::trigger);

    // Grow the tree at the deepest places the editor could reach; it must stay writable.
    AutomationRule grown = rule;
    insertRootTrigger(grown);
    const RuleNode* node = &grown.ruleData;
    std::vector<QUuid> path;
    while (node) {
        path.push_back(node->id);
        node = node->children.empty() ? nullptr : &node->children.back();
    }
    for (const QUuid& owner : path) {
        appendActionNode(grown.ruleData, owner);
        insertNode(grown.ruleData, owner);
        applyingAddition(grown.ruleData, owner, 0, RuleNodeKind::condition);
        appendingNewNode(grown.ruleData, owner, 0);
    }
    RuleFile single;
    single.rules = {grown};
    try {
        (void)single.toJson();
    } catch (const RuleCodedError& error) {
        fail(error.what());
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    try {
        (void)RuleFileHeader::fromJson(bytes);
    } catch (const RuleRepositoryError&) {
    }

    RuleFile file;
    try {
        file = RuleFile::fromJson(bytes);
    } catch (const RuleRepositoryError&) {
        return 0;
    }
    try {
        file.validate();
    } catch (const RuleRepositoryError&) {
    }

    QByteArray written;
    try {
        written = file.toJson();
    } catch (const RuleCodedError& error) {
        fail(error.what()); // read but not writable
    }
    RuleFile reread;
    try {
        reread = RuleFile::fromJson(written);
    } catch (const RuleRepositoryError& error) {
        fail(error.what()); // written but not readable
    }
    if (reread.toJson() != written) {
        fail("a second write gave other bytes");
    }
    if (RuleFile::fromJson(reread.toJson()) != reread) {
        fail("a written document read back unequal");
    }

    (void)RuleNavigationOrdering::orderedRules(file.rules, file.groups);
    for (const AutomationRule& rule : file.rules) {
        exerciseTree(rule);
    }
    return 0;
}
