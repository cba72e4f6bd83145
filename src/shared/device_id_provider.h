#pragma once

#include <QString>
#include <optional>

namespace mivo {

class Settings;

/// The anonymous device identifier: 22 URL-safe Base64 characters derived one way from the
/// machine, so the same machine always gives the same identifier while nothing that names the
/// machine leaves it. The machine is named by an application-specific id derived from
/// /etc/machine-id (never the machine id itself); without one, by a random UUID kept in the
/// user defaults. Main thread (it reads the user defaults).
class DeviceIDProvider final {
public:
    static inline const QString kFallbackDefaultsKey = QStringLiteral("mivo_fallback_device_uuid");

    explicit DeviceIDProvider(Settings& settings, QString machineIDPath = QStringLiteral("/etc/machine-id"));

    const QString fallbackDefaultsKey = kFallbackDefaultsKey;

    /// Worked out afresh at every call.
    QString deviceID() const;
    /// The machine's application-specific id as upper-case UUID text: HMAC-SHA256 keyed with
    /// the machine id over this application's fixed id, the way machine-id(5) asks
    /// applications to derive one. None when the machine id is missing or malformed.
    std::optional<QString> platformUUID() const;
    /// The stored fallback UUID; created and stored when missing or empty.
    QString fallbackUUID() const;
    /// The first 16 bytes of SHA-256 over the UTF-8 text, in unpadded URL-safe Base64.
    static QString hashedIdentifier(const QString& text);

private:
    Settings& m_settings;
    QString m_machineIDPath;
};

} // namespace mivo
