#include "platform/network_monitor.h"

#include <gtest/gtest.h>

namespace mivo {
namespace {

TEST(NetworkTextValue, ReadsTextsBytesAndHardwareAddresses) {
    struct Case {
        QVariant value;
        std::optional<QString> expected;
    };
    const Case cases[] = {
        {QVariant(), std::nullopt},
        {QVariant(QStringLiteral("  Café Net \n")), QStringLiteral("Café Net")},
        {QVariant(QStringLiteral("   ")), std::nullopt},
        {QVariant(QByteArray("\x01Home\x00", 6)), QStringLiteral("Home")},
        // Six bytes that are no UTF-8: a hardware address in lower case.
        {QVariant(QByteArray("\xAA\xBB\xCC\xDD\xEE\xFF", 6)), QStringLiteral("aa:bb:cc:dd:ee:ff")},
        {QVariant(QByteArray(6, '\0')), std::nullopt},
        {QVariant(QByteArray("\xAA\xBB\xCC\xDD\xEE", 5)), std::nullopt},
        {QVariant(QByteArray("\xAA\xBB\xCC\xDD\xEE\xFF\x01", 7)), std::nullopt},
        // Bytes that read as text are text, whatever their length.
        {QVariant(QByteArray("abcdef")), QStringLiteral("abcdef")},
        {QVariant(42), std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(networkTextValue(c.value), c.expected) << c.value.toString().toStdString();
    }
}

} // namespace
} // namespace mivo
