#pragma once

#include "platform/settings.h"

#include <QHash>

namespace mivo {

/// Settings held in memory, for tests and the simulated desktop.
class MemorySettings final : public Settings {
    Q_OBJECT
public:
    using Settings::Settings;

    std::optional<QVariant> value(const QString& key) const override;

protected:
    void store(const QString& key, const QVariant& value) override { m_values.insert(key, value); }
    void erase(const QString& key) override { m_values.remove(key); }

private:
    QHash<QString, QVariant> m_values;
};

} // namespace mivo
