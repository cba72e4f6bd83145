#pragma once

#include "platform/sim/memory_settings.h"
#include "shared/analytics_event.h"
#include "shared/telemetry_value.h"
#include "ui/settings/settings_analytics.h"
#include "widgets/theme/app_theme_root.h"

#include <QApplication>
#include <QStringList>
#include <QWidget>
#include <memory>

namespace mivo::test {

/// A shown window whose root draws with a fixed scheme, in DejaVu Sans whatever the machine's
/// default font.
struct SettingsWindow {
    explicit SettingsWindow(const QString& theme = QStringLiteral("light"), QSize size = {800, 700}) {
        QApplication::setFont(QFont(QStringLiteral("DejaVu Sans")));
        windowSettings.setValue(QStringLiteral("appTheme"), theme);
        root = std::make_unique<QWidget>();
        new AppThemeRoot(*root, nullptr, windowSettings);
        root->resize(size);
    }

    void show(QWidget* child) {
        child->setParent(root.get());
        child->resize(root->size());
        root->show();
        settle();
    }
    static void settle() {
        for (int i = 0; i < 4; ++i) {
            QApplication::processEvents();
        }
    }

    MemorySettings windowSettings;
    std::unique_ptr<QWidget> root;
};

/// Every usage event and user property the settings report, as lines such as
/// "Settings - Change Theme theme=light", in order, with `calls` interleaved by the test's own
/// callbacks.
struct SettingsRecorder {
    QStringList calls;

    static QString line(AnalyticsEvent event, const std::optional<TelemetryProperties>& properties) {
        return analyticsEventName(event) + (properties ? propertiesText(*properties) : QString());
    }
    static QString propertiesText(const TelemetryProperties& properties) {
        QString text;
        for (auto it = properties.cbegin(); it != properties.cend(); ++it) {
            text += QLatin1Char(' ') + it.key() + QLatin1Char('=') + valueText(it.value());
        }
        return text;
    }
    static QString valueText(const TelemetryValue& value) {
        if (const auto* text = std::get_if<QString>(&value)) {
            return *text;
        }
        if (const auto* flag = std::get_if<bool>(&value)) {
            return *flag ? QStringLiteral("true") : QStringLiteral("false");
        }
        if (const auto* integer = std::get_if<qint64>(&value)) {
            return QString::number(*integer);
        }
        return QString::number(std::get<double>(value));
    }

    SettingsAnalytics analytics() {
        return {[this](AnalyticsEvent event, std::optional<TelemetryProperties> properties) {
                    calls << line(event, properties);
                },
                [this](TelemetryProperties properties) {
                    calls << QStringLiteral("user") + propertiesText(properties);
                }};
    }
};

} // namespace mivo::test
