#pragma once

#include "ui/application_picker/rule_application_picker_popover_model.h"

#include <QWidget>

class QLabel;
class QListView;
class QStackedWidget;

namespace mivo {

class ApplicationIconCache;
class RuleApplicationSearchField;
class RuleComponentPickerTagFlowLayout;

/// The application picker's content (270 × 360): the search capsule, the recent chips and the
/// list of applications (or the loading or empty view), and the footer action when there is
/// one. Until 0.42 s after it is shown only the loading view stands in the main area.
class RuleApplicationPickerPopover final : public QWidget {
    Q_OBJECT
public:
    static constexpr int popoverWidth = 270;
    static constexpr int popoverHeight = 360;

    RuleApplicationPickerPopover(Clock& clock, ApplicationIconCache* icons,
                                 RuleApplicationPickerPopoverModel::Inputs inputs, QWidget* parent = nullptr);

    RuleApplicationPickerPopoverModel& model() { return *m_model; }
    RuleApplicationSearchField* searchField() const { return m_search; }
    QListView* list() const { return m_list; }
    /// "loading", "empty" or "list": what the main area shows now.
    QString mainAreaState() const;
    QList<QWidget*> chips() const;

    QSize sizeHint() const override { return QSize(popoverWidth, popoverHeight); }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    class ListModel;
    class RowDelegate;

    void refresh();
    void rebuildChips();

    RuleApplicationPickerPopoverModel* m_model;
    ApplicationIconCache* m_icons;
    QStackedWidget* m_main;
    QWidget* m_loading;
    QWidget* m_content;
    RuleApplicationSearchField* m_search;
    QWidget* m_clear;
    QWidget* m_recentSection;
    QWidget* m_chipBox;
    RuleComponentPickerTagFlowLayout* m_chipFlow;
    QStackedWidget* m_results;
    QWidget* m_empty;
    QWidget* m_listSection;
    QListView* m_list;
    ListModel* m_listModel;
    QList<RuleApplicationReference> m_shownRecents;
    bool m_watchingRelease = false;
};

} // namespace mivo
