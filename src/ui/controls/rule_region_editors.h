#pragma once

#include "model/configurations/rule_region_configuration.h"
#include "ui/controls/rule_inline_control_shell.h"
#include "ui/controls/rule_region_fixed_unit.h"
#include "ui/controls/rule_region_number_field_model.h"

#include <QWidget>
#include <optional>

namespace mivo {

class Clock;
class FocusDismissMonitor;
class NativeMenuButton;
class RuleInlineLineField;

/// The unit's text: "px" or "pt".
QString ruleRegionFixedUnitText(RuleRegionFixedUnit unit);

/// One whole-number field of a region editor (see `RuleRegionNumberFieldModel`).
class RuleRegionNumberContent final : public QWidget {
    Q_OBJECT
public:
    RuleRegionNumberContent(const QString& placeholder, RuleRegionNumberFieldModel::Read read,
                            RuleRegionNumberFieldModel::Write write, QWidget* parent = nullptr);
    ~RuleRegionNumberContent() override;

    RuleInlineLineField& field() const { return *m_field; }
    const RuleRegionNumberFieldModel& model() const { return m_model; }
    /// The stored number may have changed elsewhere.
    void storedValueChanged();

protected:
    bool event(QEvent* event) override;

private:
    /// The text's colour and tooltip: the danger colour and what the field takes while refused.
    void showRefusal();

    RuleRegionNumberFieldModel m_model;
    RuleInlineLineField* m_field;
    FocusDismissMonitor* m_dismissMonitor;
};

/// The shared frame and mode menu of the two region editors.
class RuleInlineRegionEditor : public RuleInlineControlShell {
    Q_OBJECT
public:
    /// The open menu's entries, for tests and accessibility.
    QList<FloatingContextMenuItem> menuItems() const;
    /// The number fields shown now, in order.
    QList<RuleRegionNumberContent*> numberFields() const { return m_fields; }
    /// The mode label's text ("Center", "Unsupported"), empty for a bare chevron.
    const QString& modeLabelText() const { return m_modeText; }
    /// The unit and separator texts shown now, in order ("px", ",", "px").
    QStringList fieldLabelTexts() const;

protected:
    RuleInlineRegionEditor(Clock& clock, RuleRegionFixedUnit unit, QWidget* parent);

    /// Rebuilds the row when the shape (mode, unsupported) changed, else refreshes it.
    void refreshRow(bool shapeChanged);

    virtual void buildFields() = 0;
    virtual QList<FloatingContextMenuItem> currentMenuItems() = 0;
    /// The mode label: none for a bare chevron; `unsupported` adds the warning.
    virtual std::optional<QString> modeLabel(bool& unsupported, QString& help) const = 0;

    RuleRegionNumberContent* addNumberField(const QString& placeholder, RuleRegionNumberFieldModel::Read read,
                                            RuleRegionNumberFieldModel::Write write);
    void addFieldLabel(const QString& text);
    void addSpacing(int points);

    Clock& m_clock;
    RuleRegionFixedUnit m_unit;

private:
    void rebuild();

    QList<RuleRegionNumberContent*> m_fields;
    QList<QWidget*> m_rowWidgets;
    QStringList m_labelTexts;
    QString m_modeText;
    NativeMenuButton* m_menu = nullptr;
    QList<FloatingContextMenuItem> m_items;
};

/// Where a region starts: "Center", or x and y fields with their unit before a bare chevron.
/// A stored mode this program does not know shows no fields and "Unsupported" with a warning,
/// and is kept until the user picks a mode.
class RuleInlineRegionPositionEditor final : public RuleInlineRegionEditor {
    Q_OBJECT
public:
    RuleInlineRegionPositionEditor(Clock& clock, RuleRegionFixedUnit unit, QWidget* parent = nullptr);

    const RuleRegionPositionConfiguration& configuration() const { return m_configuration; }
    /// The stored configuration changed (also from elsewhere); never written back from here.
    void setConfiguration(const RuleRegionPositionConfiguration& configuration);
    /// What choosing a mode in the menu does.
    void chooseMode(RuleRegionPositionMode mode);
    /// A number typed in a field: stored and reported.
    void store(const RuleRegionPositionConfiguration& configuration);

signals:
    void configurationEdited(const RuleRegionPositionConfiguration& configuration);

protected:
    void buildFields() override;
    QList<FloatingContextMenuItem> currentMenuItems() override;
    std::optional<QString> modeLabel(bool& unsupported, QString& help) const override;

private:
    RuleRegionPositionConfiguration m_configuration;
};

/// How big a region is: width × height fields with their unit ("px", "pt" or "%") before a
/// bare chevron; an unknown stored mode as for the position.
class RuleInlineRegionSizeEditor final : public RuleInlineRegionEditor {
    Q_OBJECT
public:
    RuleInlineRegionSizeEditor(Clock& clock, RuleRegionFixedUnit unit, QWidget* parent = nullptr);

    const RuleRegionSizeConfiguration& configuration() const { return m_configuration; }
    void setConfiguration(const RuleRegionSizeConfiguration& configuration);
    void chooseMode(RuleRegionSizeMode mode);
    void store(const RuleRegionSizeConfiguration& configuration);

signals:
    void configurationEdited(const RuleRegionSizeConfiguration& configuration);

protected:
    void buildFields() override;
    QList<FloatingContextMenuItem> currentMenuItems() override;
    std::optional<QString> modeLabel(bool& unsupported, QString& help) const override;

private:
    RuleRegionSizeConfiguration m_configuration;
};

} // namespace mivo
