#pragma once

#include "widgets/controls/floating_context_menu_item.h"

#include <QList>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

namespace mivo {

class NativeMenuButton;

/// A pop-up picker of fixed texts, 220 points wide with its label at the trailing edge: the
/// chosen option's text and a chevron; a click opens the options with the chosen one checked.
/// It shows the value its owner sets; choosing reports the option's value.
class SettingsPicker final : public QWidget {
    Q_OBJECT
public:
    struct Option {
        QString title;
        QString value;
    };

    SettingsPicker(QList<Option> options, std::function<void(const QString&)> onChoose,
                   QWidget* parent = nullptr);

    /// None, or a value no option has, marks no option.
    void setSelectedValue(std::optional<QString> value);
    std::optional<QString> selectedValue() const { return m_selected; }
    /// The text the label shows: the selected option's, empty for none.
    QString selectedTitle() const;
    /// The menu as it opens now.
    QList<FloatingContextMenuItem> menuItems() const;
    NativeMenuButton* menuButton() const { return m_button; }

    QSize sizeHint() const override;

private:
    QList<Option> m_options;
    std::function<void(const QString&)> m_onChoose;
    std::optional<QString> m_selected;
    QWidget* m_label;
    NativeMenuButton* m_button;
};

} // namespace mivo
