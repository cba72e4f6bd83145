#pragma once

#include <QWidget>

namespace mivo {

/// The thin upright line between groups of header controls: 1 × 18 in the secondary text
/// colour at 0.1.
class HeaderControlDivider final : public QWidget {
    Q_OBJECT
public:
    explicit HeaderControlDivider(QWidget* parent = nullptr);

    QSize sizeHint() const override { return QSize(1, 18); }

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace mivo
