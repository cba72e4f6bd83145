#include "ui/workspace/main_window_view.h"

#include "platform/notification_hub.h"
#include "platform/settings.h"
#include "ui/app_state/app_language_manager.h"
#include "ui/workspace/workspace_view.h"
#include "widgets/environment/ui_environment.h"
#include "widgets/theme/app_theme_root.h"
#include "widgets/theme/theme_manager.h"

#include <QCoreApplication>
#include <QEvent>
#include <QVBoxLayout>

namespace mivo {

MainWindowView::MainWindowView(Settings& settings, ThemeManager* themeManager, AppLanguageManager* language,
                               NotificationHub& hub, QWidget* parent)
    : QWidget(parent)
    , m_settings(settings)
    , m_hub(hub)
    , m_themeRoot(new AppThemeRoot(*this, themeManager, settings)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    UiEnvironment::followThemeRoot(*this);
    m_lastStoredTheme = storedTheme();
    const QString themeKey = QString::fromLatin1(appThemeSettingKey);
    const QString didChange = QString::fromLatin1(appThemeDidChangeNotification);
    connect(&settings, &Settings::changed, this, [this, themeKey, didChange](const QString& key) {
        if (key != themeKey) {
            return;
        }
        const std::optional<QString> stored = storedTheme();
        if (stored == m_lastStoredTheme) {
            return;
        }
        m_lastStoredTheme = stored;
        m_hub.post(didChange);
    });
    if (themeManager) {
        connect(themeManager, &ThemeManager::currentSystemThemeChanged, this, [this, didChange] {
            const QString stored = storedTheme().value_or(QString());
            if (stored != QLatin1String("light") && stored != QLatin1String("dark")) {
                m_hub.post(didChange);
            }
        });
    }
    if (language) {
        connect(language, &AppLanguageManager::currentLanguageChanged, this, [this] {
            // Every widget below looks its texts up again.
            QEvent change(QEvent::LanguageChange);
            QCoreApplication::sendEvent(this, &change);
        });
    }
}

std::optional<QString> MainWindowView::storedTheme() const {
    const std::optional<QVariant> value = m_settings.value(QString::fromLatin1(appThemeSettingKey));
    return value ? std::optional(value->toString()) : std::nullopt;
}

void MainWindowView::setWorkspace(WorkspaceView* workspace) {
    delete m_workspace;
    m_workspace = workspace;
    workspace->setParent(this);
    layout()->addWidget(workspace);
}

} // namespace mivo
