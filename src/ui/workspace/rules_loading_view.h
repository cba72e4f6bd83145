#pragma once

#include <QWidget>

class QLabel;

namespace mivo {

class Settings;
class ThemeManager;

/// The main window's content while the rules file is still being read: the window's own
/// background and one line that says the rules are loading. It reads nothing of the store, so a
/// window opened during a long load leaves the load alone; the workspace takes its place once
/// the load is over.
///
/// Main thread. `settings` must outlive it; `themeManager` may be null.
class RulesLoadingView final : public QWidget {
    Q_OBJECT
public:
    RulesLoadingView(Settings& settings, ThemeManager* themeManager, QWidget* parent = nullptr);

    QLabel* titleLabel() const { return m_title; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void applyPalette();

    QLabel* m_title;
};

} // namespace mivo
