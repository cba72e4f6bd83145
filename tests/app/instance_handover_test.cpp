#include "app/instance_handover.h"

#include <gtest/gtest.h>

namespace mivo {
namespace {

// Whatever the command line let through, only mivo: links reach the import of the running Mivo.
TEST(InstanceHandover, HandsOnOnlyTheMivoLinksOfAStart) {
    const QStringList arguments{QStringLiteral("/usr/bin/mivo"),
                                QStringLiteral("--autostart"),
                                QStringLiteral("mivo://import/?url=https://mivo.app/a.mivo"),
                                QStringLiteral("trigger"),
                                QStringLiteral("7D2F"),
                                QStringLiteral("MIVO://import/?url=https://mivo.app/b.mivo"),
                                QStringLiteral("https://mivo.app/rule-gallery/rules/c.mivo"),
                                QStringLiteral("--"),
                                QStringLiteral("-x"),
                                QStringLiteral("mivoimport"),
                                QString()};
    EXPECT_EQ(linkArguments(arguments).join(u' ').toStdString(),
              "mivo://import/?url=https://mivo.app/a.mivo MIVO://import/?url=https://mivo.app/b.mivo");
    // The program's own path is never a link, whatever it is called.
    EXPECT_TRUE(linkArguments({QStringLiteral("mivo:")}).isEmpty());
}

} // namespace
} // namespace mivo
