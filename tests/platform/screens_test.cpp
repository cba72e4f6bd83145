#include "platform/screens.h"

#include <gtest/gtest.h>

namespace mivo {
namespace {

TEST(Screens, ExactlyOnePrimaryMonitorTheServersElseTheFirst) {
    struct Case {
        QList<bool> flagged;
        QList<bool> primary;
    };
    const Case cases[] = {
        {{}, {}},
        {{false}, {true}},
        {{false, false}, {true, false}},
        {{false, true}, {false, true}},
        {{false, true, true}, {false, true, false}},
    };
    for (const Case& c : cases) {
        QList<ScreenInfo> screens;
        for (bool flag : c.flagged) {
            screens.append({QStringLiteral("M%1").arg(screens.size()), QRect(0, 0, 10, 10), flag});
        }
        settlePrimaryScreen(screens);
        QList<bool> primary;
        for (const ScreenInfo& screen : screens) {
            primary.append(screen.primary);
        }
        EXPECT_EQ(primary, c.primary) << "flagged " << c.flagged.size();
    }
}

} // namespace
} // namespace mivo
