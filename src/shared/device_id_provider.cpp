#include "shared/device_id_provider.h"

#include "platform/settings.h"

#include <QCryptographicHash>
#include <QFile>
#include <QMessageAuthenticationCode>
#include <QRegularExpression>
#include <QUuid>

namespace mivo {

namespace {

// This application's own id: the machine id is only ever used keyed with it.
constexpr unsigned char kApplicationID[16] = {0x5e, 0x04, 0xa2, 0x93, 0x2a, 0xbb, 0x43, 0x5c,
                                              0xae, 0xe8, 0x31, 0xb8, 0x71, 0x7b, 0x00, 0x33};

} // namespace

DeviceIDProvider::DeviceIDProvider(Settings& settings, QString machineIDPath)
    : m_settings(settings)
    , m_machineIDPath(std::move(machineIDPath)) {}

QString DeviceIDProvider::deviceID() const {
    if (auto uuid = platformUUID(); uuid && !uuid->isEmpty()) {
        return hashedIdentifier(*uuid);
    }
    return hashedIdentifier(fallbackUUID());
}

std::optional<QString> DeviceIDProvider::platformUUID() const {
    QFile file(m_machineIDPath);
    if (!file.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    // 32 hexadecimal digits and a line feed; anything longer is not a machine id.
    const QByteArray text = file.read(64).trimmed();
    static const QRegularExpression machineID(QStringLiteral("^[0-9a-fA-F]{32}$"));
    if (!machineID.match(QString::fromLatin1(text)).hasMatch()) {
        return std::nullopt;
    }
    const QByteArray key = QByteArray::fromHex(text);
    if (key.count(char(0)) == key.size()) {
        return std::nullopt;
    }
    QByteArray digest = QMessageAuthenticationCode::hash(
        QByteArray(reinterpret_cast<const char*>(kApplicationID), sizeof kApplicationID), key,
        QCryptographicHash::Sha256);
    digest.truncate(16);
    // Marked as a random (version 4) UUID, as machine-id(5) derives application ids.
    digest[6] = char((digest[6] & 0x0F) | 0x40);
    digest[8] = char((digest[8] & 0x3F) | 0x80);
    return QUuid::fromRfc4122(digest).toString(QUuid::WithoutBraces).toUpper();
}

QString DeviceIDProvider::fallbackUUID() const {
    const QString stored = m_settings.stringValue(fallbackDefaultsKey);
    if (!stored.isEmpty()) {
        return stored;
    }
    const QString created = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    m_settings.setValue(fallbackDefaultsKey, created);
    return created;
}

QString DeviceIDProvider::hashedIdentifier(const QString& text) {
    const QByteArray digest = QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256).left(16);
    return QString::fromLatin1(
        digest.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

} // namespace mivo
