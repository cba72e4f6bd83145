#include "platform/linux/xtest_input_injector.h"

#include <gtest/gtest.h>

namespace mivo {
namespace {

TEST(XTestInputInjector, KeysymsFollowTheCharactersAndLineBreaksBecomeReturn) {
    const QList<quint32> keysyms = XTestInputInjector::keysymsForText(
        QStringLiteral("a\u00e9\r\nb\rc\t\u0001\u2713") + QString::fromUcs4(U"\U0001F600"));
    EXPECT_EQ(keysyms, (QList<quint32>{'a', 0xe9, 0xff0d, 'b', 0xff0d, 'c', 0xff09, 0x01002713, 0x0101F600}));
}

} // namespace
} // namespace mivo
