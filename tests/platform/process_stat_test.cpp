#include "platform/process_stat.h"

#include <gtest/gtest.h>
#include <unistd.h>

namespace mivo {
namespace {

// Fields 3 to 22 after the command: state, ppid, … start time (98765), then the rest.
constexpr const char* kRest = "1 77 77 0 -1 4194560 120 0 0 0 3 1 0 0 20 0 1 0 98765 12345678 900";

TEST(ProcessStat, FieldsCountFromTheLastParenthesisWhateverTheCommandHolds) {
    const struct {
        const char* command;
        char state;
    } cases[] = {
        {"(bash)", 'S'}, {"(Web Content)", 'R'}, {"(a) (b)", 'S'}, {"(x) ) (y)", 'Z'}, {"(S 2 3)", 'D'},
    };
    for (const auto& c : cases) {
        const QByteArray line = QByteArray("4242 ") + c.command + ' ' + c.state + ' ' + kRest + '\n';
        const std::optional<ProcessStat> stat = parseProcessStat(line);
        ASSERT_TRUE(stat) << line.constData();
        EXPECT_EQ(stat->state, c.state) << line.constData();
        EXPECT_EQ(stat->parentProcess, 1) << line.constData();
        EXPECT_EQ(stat->startTicks, 98765) << line.constData();
    }
}

TEST(ProcessStat, ALineCutShortOrWithoutACommandReadsAsNone) {
    for (const char* line :
         {"", "4242 bash S 1 77", "4242 (bash) S 1 77 77 0 -1 4194560 120 0 0 0 3 1 0 0 20 0 1 0",
          "4242 (bash)", "4242 (bash)S 1",
          "4242 (bash) S x 77 77 0 -1 4194560 120 0 0 0 3 1 0 0 20 0 1 0 98765",
          "4242 (bash) S 1 77 77 0 -1 4194560 120 0 0 0 3 1 0 0 20 0 1 0 later"}) {
        EXPECT_FALSE(parseProcessStat(QByteArrayView(line))) << line;
    }
}

TEST(ProcessStat, ReadsThisProcessAndNoneForOneThatDoesNotRun) {
    const std::optional<ProcessStat> self = readProcessStat(::getpid());
    ASSERT_TRUE(self);
    EXPECT_EQ(self->parentProcess, ::getppid());
    EXPECT_EQ(self->state, 'R');
    EXPECT_GT(self->startTicks, 0);
    EXPECT_EQ(readProcessStat(::getpid())->startTicks, self->startTicks);
    EXPECT_FALSE(readProcessStat(0));
    EXPECT_FALSE(readProcessStat(-1));
    // Above the kernel's largest pid (2^22).
    EXPECT_FALSE(readProcessStat(4'194'305));
}

} // namespace
} // namespace mivo
