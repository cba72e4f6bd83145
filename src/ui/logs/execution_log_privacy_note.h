#pragma once

#include <QLabel>

namespace mivo {

/// The privacy note at the start of the log view's header: one line of plain text that ends
/// in "…" when the header leaves it less room than the whole text needs. `text()` stays the
/// whole text. Main thread.
class ExecutionLogPrivacyNote final : public QLabel {
    Q_OBJECT
public:
    explicit ExecutionLogPrivacyNote(QWidget* parent = nullptr);

    /// The text as drawn at the current width.
    QString shownText() const;

    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace mivo
