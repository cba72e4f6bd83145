#pragma once

#include "ui/app_state/main_content_mode.h"
#include "ui/component_views/app_links.h"
#include "ui/settings/settings_analytics.h"
#include "widgets/theme/app_palette.h"

#include <QList>
#include <QWidget>

namespace mivo {

class AutomationLinkButton;
class SettingsText;

/// The strip at the foot of every settings page: a hairline, a notice naming the product and
/// the five links, each click tracked with the page it was made on before the link opens.
class SettingsPageFooter final : public QWidget {
    Q_OBJECT
public:
    struct Item {
        QString title;
        /// What the usage event names ("home", "terms", …).
        QString destination;
        QUrl url;
    };

    SettingsPageFooter(SettingsPage page, AppLinks links, SettingsAnalytics analytics,
                       QWidget* parent = nullptr);

    /// The five links in display order.
    static QList<Item> items(const AppLinks& links);

    const QList<AutomationLinkButton*>& linkButtons() const { return m_links; }
    const QList<SettingsText*>& separators() const { return m_separators; }

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void buildLinks();
    void open(const Item& item);

    SettingsPage m_page;
    AppLinks m_appLinks;
    SettingsAnalytics m_analytics;
    QWidget* m_linkRow = nullptr;
    AppPalette m_builtFor;
    QList<AutomationLinkButton*> m_links;
    QList<SettingsText*> m_separators;
};

} // namespace mivo
