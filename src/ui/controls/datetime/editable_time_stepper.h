#pragma once

#include "ui/controls/datetime/editable_time_stepper_model.h"

#include <QWidget>

class QLineEdit;

namespace mivo {

/// One time field: two digits in a small text field and painted up and down arrows, 42 points
/// wide. The model it shows belongs to its owner.
class EditableTimeStepper final : public QWidget {
    Q_OBJECT
public:
    static constexpr int width = 42;

    EditableTimeStepper(EditableTimeStepperModel& model, QWidget* parent = nullptr);

    EditableTimeStepperModel& model() const { return m_model; }
    QLineEdit* field() const { return m_field; }
    /// Shows the model's text again after a change the model made on its own.
    void refresh();
    /// The arrows' rectangles.
    QRect upArrowRect() const;
    QRect downArrowRect() const;

    QSize sizeHint() const override;

signals:
    /// After every change that went through the model.
    void edited();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void applyPalette();

    EditableTimeStepperModel& m_model;
    QLineEdit* m_field;
};

} // namespace mivo
