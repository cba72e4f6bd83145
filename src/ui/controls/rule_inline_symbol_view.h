#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

namespace mivo {

/// A symbol of `size` points drawn in a colour, inside a capsule's row; clicks pass through.
class RuleInlineSymbolView final : public QWidget {
    Q_OBJECT
public:
    RuleInlineSymbolView(QString systemName, qreal size, QWidget* parent = nullptr);

    void setColor(const QColor& color);
    void setSystemName(const QString& systemName);
    const QString& systemName() const { return m_systemName; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_systemName;
    qreal m_size;
    QColor m_color;
};

} // namespace mivo
