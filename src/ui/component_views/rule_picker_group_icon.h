#pragma once

#include "model/definitions/rule_component_definition.h"

#include <QColor>
#include <QString>
#include <QWidget>
#include <optional>

namespace mivo {

/// The symbol of a component's category, drawn 12 points square (13-point semibold symbol)
/// with 4 points before it, in the caller's colour.
class RulePickerGroupIcon final : public QWidget {
    Q_OBJECT
public:
    RulePickerGroupIcon(QString systemName, QColor color, QWidget* parent = nullptr);

    /// The symbol of the definition's own kind and exact category text, else `fallback`.
    static std::optional<QString> systemImageName(const RuleComponentDefinition& definition,
                                                  const std::optional<QString>& fallback);

    void setSystemName(const QString& systemName);
    void setColor(const QColor& color);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_systemName;
    QColor m_color;
};

} // namespace mivo
