#pragma once

#include "model/definitions/rule_component_definition.h"
#include "model/definitions/rule_variable_definition.h"
#include "model/document/rule_enumerations.h"
#include "ui/component_views/rule_node_editor_card_shell.h"
#include "ui/component_views/rule_system_permission_requirement_view.h"
#include "widgets/environment/ui_environment.h"

#include <QFont>
#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <optional>

class QLabel;

namespace mivo {

struct AppPalette;

enum class RuleMetadataTagStyle { parameter, variable };

/// The height of a plain text wrapped at word boundaries to `width`, as a label lays it out.
qreal pickerWrappedTextHeight(const QString& text, const QFont& font, qreal width);

/// Gives the permission notes of a card the picker context of the card's environment aimed at
/// the card's target (its component or variable), so a use of their button is reported
/// against it; without a context they get none.
void aimPermissionNotes(QWidget& notes, const QWidget& card, const std::optional<QString>& targetKey,
                        const std::optional<QString>& targetTitle);

/// A parameter's or variable's title as a small rounded tag (drawn alike in both styles).
class RuleMetadataTag final : public QWidget {
    Q_OBJECT
public:
    static constexpr qreal compactTagHeight = 17;

    RuleMetadataTag(QString title, RuleMetadataTagStyle style, QWidget* parent = nullptr);
    const QString& title() const { return m_title; }
    RuleMetadataTagStyle style() const { return m_style; }
    QSize sizeHint() const override;
    /// The size a tag with `title` asks for.
    static QSize sizeHintFor(const QString& title);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_title;
    RuleMetadataTagStyle m_style;
};

/// A row title ("Parameters", "Variables", "Set up") followed by its tags, which wrap.
class RuleComponentPickerMetadataTagRow final : public QWidget {
    Q_OBJECT
public:
    RuleComponentPickerMetadataTagRow(QString title, QStringList tags, RuleMetadataTagStyle style,
                                      QWidget* parent = nullptr);
    const QString& title() const { return m_title; }
    const QStringList& tags() const { return m_tags; }

protected:
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void applyColors();

    QString m_title;
    QStringList m_tags;
    QLabel* m_label;
    /// The environment the colours were last applied for.
    std::optional<UiEnvironment> m_colorsEnvironment;
};

/// One component card of the picker: title, description and, with details, the parameter and
/// variable tags and the permission notes. A click on an interactive card runs `action`.
class RuleComponentPickerItemView final : public QWidget {
    Q_OBJECT
public:
    struct Configuration {
        RuleComponentDefinition definition;
        RuleNodeKind nodeKind = RuleNodeKind::action;
        std::function<void()> action;
        std::optional<QString> accessorySystemName;
        bool showsIcon = false;
        bool isSelected = false;
        bool isInteractive = true;
        bool showsDefinitionDetails = true;
        qreal descriptionMetadataSpacing = 8;
        qreal contentVerticalPadding = 10;
    };

    RuleComponentPickerItemView(Configuration configuration, RuleSystemPermissionServices permissions,
                                QWidget* parent = nullptr);

    const Configuration& configuration() const { return m_configuration; }
    /// The localized title and description of the component.
    static QString localizedTitle(const RuleComponentDefinition& definition);
    static QString localizedDescription(const RuleComponentDefinition& definition);
    /// The parameters row: the three wait-until titles for ActionKeys::controlWaitUntil, else
    /// every parameter's localized title.
    static QStringList parameterTags(const RuleComponentDefinition& definition);
    /// "Set up" for the wait-until action, else "Parameters".
    static QString parameterRowTitle(const RuleComponentDefinition& definition);
    /// What the component produces: its trigger's or action's outputs; none for a condition.
    static QList<RuleVariableDefinition> outputVariables(const RuleComponentDefinition& definition);
    static QStringList variableTags(const RuleComponentDefinition& definition);
    /// The card shell's colours for a picker card.
    static RuleNodeEditorCardShellStyle cardStyle(const AppPalette& palette, bool isSelected,
                                                  bool isInteractive);

    /// The card's height at a width, measured without building it (text laid out with
    /// `QTextLayout`). Permission notes, which arrive later, are not counted.
    static int measuredHeight(const Configuration& configuration, int width);

    /// Whether the trailing "plus" shows (interactive, not selected, no accessory).
    bool showsPlus() const;
    static bool showsPlus(const Configuration& configuration);
    RuleNodeEditorCardShell* shell() const { return m_shell; }
    /// The rows of the metadata block, in order (none without details or metadata).
    QList<RuleComponentPickerMetadataTagRow*> metadataRows() const;
    RuleSystemPermissionRequirementView* permissionNotes() const { return m_notes; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void applyColors();

    Configuration m_configuration;
    RuleNodeEditorCardShell* m_shell;
    QLabel* m_title;
    QLabel* m_description;
    RuleSystemPermissionRequirementView* m_notes = nullptr;
    /// The environment the colours were last applied for.
    std::optional<UiEnvironment> m_colorsEnvironment;
    bool m_pressed = false;
};

/// The cards of one group of the picker, stacked; a click on a card selects its definition.
class RuleComponentPickerList final : public QWidget {
    Q_OBJECT
public:
    struct Configuration {
        QList<RuleComponentDefinition> definitions;
        RuleNodeKind nodeKind = RuleNodeKind::action;
        std::optional<RuleComponentKey> selectedBlockKey;
        bool showsDefinitionDetails = true;
        qreal itemSpacing = 8;
        qreal topPadding = 0;
        qreal bottomPadding = 0;
        std::function<void(const RuleComponentDefinition&)> select;
    };

    RuleComponentPickerList(Configuration configuration, RuleSystemPermissionServices permissions,
                            QWidget* parent = nullptr);

    const QList<RuleComponentPickerItemView*>& items() const { return m_items; }

private:
    Configuration m_configuration;
    QList<RuleComponentPickerItemView*> m_items;
};

} // namespace mivo
