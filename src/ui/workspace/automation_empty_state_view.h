#pragma once

#include <QWidget>
#include <functional>

class QLabel;

namespace mivo {

class AutomationLinkButton;
class AutomationPrimaryButton;

/// The editor column while no rule is selected: "Create your first Rule", a short explanation,
/// and the "Add Rule" button beside the rule gallery link. Stateless; both buttons call what
/// the workspace passes in.
class AutomationEmptyStateView final : public QWidget {
    Q_OBJECT
public:
    /// Distance of the title block from the column's top edge.
    static constexpr qreal topPadding = 190;
    static constexpr qreal explanationWidth = 390;
    static constexpr int explanationMaximumLines = 3;

    AutomationEmptyStateView(std::function<void()> onAdd, std::function<void()> onOpenGallery,
                             QWidget* parent = nullptr);

    QLabel* titleLabel() const { return m_title; }
    QLabel* explanationLabel() const { return m_explanation; }
    AutomationPrimaryButton* addRuleButton() const { return m_addRule; }
    AutomationLinkButton* galleryLink() const { return m_gallery; }

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void applyPalette();

    QLabel* m_title;
    QLabel* m_explanation;
    AutomationPrimaryButton* m_addRule;
    AutomationLinkButton* m_gallery;
};

} // namespace mivo
