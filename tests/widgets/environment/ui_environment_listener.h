#pragma once

#include "widgets/environment/ui_environment.h"

#include <QEvent>
#include <QWidget>

namespace mivo::test {

/// Counts the environment changes it hears of.
class UiEnvironmentListener final : public QWidget {
public:
    using QWidget::QWidget;
    int changes = 0;

protected:
    bool event(QEvent* event) override {
        if (event->type() == UiEnvironment::changeEventType()) {
            ++changes;
        }
        return QWidget::event(event);
    }
};

} // namespace mivo::test
