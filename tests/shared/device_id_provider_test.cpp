#include "platform/sim/memory_settings.h"
#include "shared/device_id_provider.h"
#include "simulated_platform_fixture.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using mivo::DeviceIDProvider;
using mivo::MemorySettings;

namespace {

bool isDeviceIdentifier(const QString& id) {
    static const QRegularExpression form(QStringLiteral("^[A-Za-z0-9_-]{22}$"));
    return form.match(id).hasMatch();
}

class DeviceID : public ::testing::Test {
protected:
    QString writeMachineID(const QByteArray& content, const QString& name = QStringLiteral("machine-id")) {
        const QString path = dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content);
        return path;
    }

    QTemporaryDir dir;
    MemorySettings settings;
};

} // namespace

TEST(HashedIdentifier, IsTheUnpaddedUrlSafeBase64OfHalfTheDigest) {
    const std::pair<QString, QString> cases[] = {
        {QStringLiteral("abc"), QStringLiteral("ungWv48Bz-pBQUDeXa4iIw")},
        {QString(), QStringLiteral("47DEQpj8HBSa-_TImW-5JA")},
        // Neither trimmed nor case-folded.
        {QStringLiteral(" abc"), DeviceIDProvider::hashedIdentifier(QStringLiteral(" abc"))},
    };
    for (const auto& [text, expected] : cases) {
        const QString id = DeviceIDProvider::hashedIdentifier(text);
        EXPECT_EQ(id.toStdString(), expected.toStdString());
        EXPECT_TRUE(isDeviceIdentifier(id)) << id.toStdString();
    }
    EXPECT_NE(DeviceIDProvider::hashedIdentifier(QStringLiteral(" abc")),
              DeviceIDProvider::hashedIdentifier("abc"));
    EXPECT_NE(DeviceIDProvider::hashedIdentifier(QStringLiteral("ABC")),
              DeviceIDProvider::hashedIdentifier("abc"));
}

TEST_F(DeviceID, MachineIdGivesAStableApplicationSpecificUuidAndLeavesTheDefaultsAlone) {
    const QByteArray machineID = "4c1b5d2a9e8f47c6b3a2d1e0f9c8b7a6\n";
    DeviceIDProvider provider(settings, writeMachineID(machineID));
    const auto uuid = provider.platformUUID();
    ASSERT_TRUE(uuid.has_value());
    static const QRegularExpression uuidForm(
        QStringLiteral("^[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}$"));
    EXPECT_TRUE(uuidForm.match(*uuid).hasMatch()) << uuid->toStdString();
    EXPECT_FALSE(
        QString(*uuid).remove(u'-').contains(QString::fromLatin1(machineID.trimmed()), Qt::CaseInsensitive))
        << "the machine id itself never appears";
    EXPECT_EQ(provider.deviceID(), provider.deviceID());
    EXPECT_EQ(provider.deviceID(), DeviceIDProvider::hashedIdentifier(*provider.platformUUID()));
    EXPECT_FALSE(settings.contains(DeviceIDProvider::kFallbackDefaultsKey));

    DeviceIDProvider other(settings,
                           writeMachineID("0123456789abcdef0123456789abcdef\n", QStringLiteral("other")));
    EXPECT_NE(other.deviceID(), provider.deviceID());
}

TEST_F(DeviceID, WithoutAMachineIdTheFallbackUuidIsStoredOnceAndKept) {
    for (const QByteArray& unusable : {QByteArray(), QByteArray("uninitialized\n"), QByteArray("1234"),
                                       QByteArray("00000000000000000000000000000000")}) {
        MemorySettings fresh;
        DeviceIDProvider provider(fresh, writeMachineID(unusable));
        EXPECT_FALSE(provider.platformUUID().has_value()) << unusable.toStdString();
        const QString id = provider.deviceID();
        const QString stored = fresh.stringValue(DeviceIDProvider::kFallbackDefaultsKey);
        EXPECT_EQ(stored.size(), 36);
        EXPECT_EQ(stored, stored.toUpper());
        EXPECT_EQ(id, DeviceIDProvider::hashedIdentifier(stored));
        EXPECT_EQ(provider.deviceID(), id);
    }

    DeviceIDProvider missing(settings, dir.filePath(QStringLiteral("absent")));
    settings.setValue(DeviceIDProvider::kFallbackDefaultsKey, QStringLiteral("not a uuid"));
    EXPECT_EQ(missing.deviceID(), DeviceIDProvider::hashedIdentifier(QStringLiteral("not a uuid")))
        << "a stored value is hashed unchanged, whatever its form";
    settings.setValue(DeviceIDProvider::kFallbackDefaultsKey, QString());
    missing.deviceID();
    EXPECT_EQ(settings.stringValue(DeviceIDProvider::kFallbackDefaultsKey).size(), 36)
        << "an empty stored value is replaced";
}
