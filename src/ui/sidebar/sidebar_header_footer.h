#pragma once

#include <QUrl>
#include <QWidget>
#include <functional>

class QLabel;

namespace mivo {

class AutomationIconButton;
class AutomationPrimaryButton;
class AutomationSecondaryButton;
class AutomationsSidebarModel;
class Clock;
class FeedbackIconButton;

/// The web page and mailbox the footer opens, and what opens them (the desktop's browser and
/// mail program, through the workspace).
struct SidebarLinks {
    QUrl ruleGallery = QUrl(QStringLiteral("https://mivo.app/rule-gallery"));
    QUrl feedbackMail = QUrl(QStringLiteral("mailto:feedback@mivo.app"));
    std::function<void(const QUrl&)> open;
};

/// The fixed grey of the "Rules" section title, the same in both schemes.
inline const QColor sidebarSectionTitleColor{150, 151, 151};

/// Above the list: the "Rules" section title and the "Add Rule" and new-group buttons.
class SidebarHeader final : public QWidget {
    Q_OBJECT
public:
    explicit SidebarHeader(AutomationsSidebarModel& sidebar, QWidget* parent = nullptr);

    QLabel* sectionTitle() const { return m_title; }
    AutomationPrimaryButton* addRuleButton() const { return m_addRule; }
    AutomationSecondaryButton* addGroupButton() const { return m_addGroup; }

private:
    QLabel* m_title;
    AutomationPrimaryButton* m_addRule;
    AutomationSecondaryButton* m_addGroup;
};

/// Below the list: a hairline over the settings, gallery and feedback buttons. The settings
/// button is active, and the feedback tooltip off, while the settings are shown.
class SidebarFooter final : public QWidget {
    Q_OBJECT
public:
    SidebarFooter(AutomationsSidebarModel& sidebar, Clock& clock, SidebarLinks links,
                  QWidget* parent = nullptr);

    AutomationIconButton* settingsButton() const { return m_settings; }
    AutomationIconButton* galleryButton() const { return m_gallery; }
    FeedbackIconButton* feedbackButton() const { return m_feedback; }

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void followContentMode();
    void applySettingsLook();

    AutomationsSidebarModel& m_sidebar;
    AutomationIconButton* m_settings;
    AutomationIconButton* m_gallery;
    FeedbackIconButton* m_feedback;
    std::optional<bool> m_showsSettings;
};

} // namespace mivo
