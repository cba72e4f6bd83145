#pragma once

#include "ui/application_picker/rule_application_picker_popover_model.h"

#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>

class QLabel;
#include <optional>

namespace mivo {

class ApplicationIconCache;
class RuleApplicationIcon;
class RuleApplicationPickerPopover;
class RuleInlineControlShell;
class RuleInlineDropdownAccessory;
class RuleNodeEditorPopoverModifier;
class RuleVariableHint;

/// `application`: any installed application; `openingApplication`: an application that opens
/// something, which may be left to the default application.
enum class RuleApplicationPickerMode { application, openingApplication };

/// Whether an opening application's selection can no longer be found: never in `application`
/// mode, for no selection or the default-application sentinel; by its trimmed path when it
/// has one (a missing file), else by its identifier (unknown to the workspace), else a
/// selection that names only a name.
bool isApplicationSelectionUnavailable(RuleApplicationPickerMode mode,
                                       const std::optional<RuleApplicationReference>& selection,
                                       const Workspace& workspace);
/// The application whose icon the control shows: the first listed application the selection
/// names, else one made from its path, else from the workspace's path for its identifier.
std::optional<RuleInstalledApplication>
resolvedApplicationSelection(const std::optional<RuleApplicationReference>& selection,
                             const QList<RuleInstalledApplication>& applications, const Workspace& workspace);

/// The inline control that shows an application value and opens the application picker under
/// it. The selection and the editor's open-control identifier belong to the caller; the
/// picker's catalogue loads 0.32 s after the popover opened (not when it closed before).
class RuleInlineApplicationPicker final : public QWidget {
    Q_OBJECT
public:
    static constexpr Clock::Duration loadDelay = std::chrono::milliseconds(320);

    struct Services {
        Clock& clock;
        const Workspace& workspace;
        RuleApplicationDiscovery& discovery;
        ApplicationIconCache* icons = nullptr;
    };
    struct Configuration {
        QString pickerID;
        QString selectionTitle;
        /// The editor's open control (shared by its inline controls).
        std::function<std::optional<QString>()> pickerParameterID;
        std::function<void(const std::optional<QString>&)> setPickerParameterID;
        std::function<std::optional<RuleApplicationReference>()> selection;
        std::function<void(const std::optional<RuleApplicationReference>&)> setSelection;
        std::optional<RuleApplicationPickerAction> supplementaryAction;
        std::optional<RuleApplicationPickerRecents> recents;
        RuleApplicationPickerMode mode = RuleApplicationPickerMode::application;
        std::function<void()> remove;
        bool embedsInParentControl = false;
        bool showsChevron = true;
    };

    RuleInlineApplicationPicker(Services services, Configuration configuration, QWidget* parent = nullptr);
    ~RuleInlineApplicationPicker() override;

    bool isPresented() const;
    /// The caller's open-control identifier or selection changed: the control follows.
    void sync();
    void setSelectionTitle(const QString& title);

    RuleApplicationCatalog& catalog() { return *m_catalog; }
    bool isSelectionUnavailable() const;
    QColor labelColor() const;
    /// The label button's click: opens this picker (closing any other) or closes it.
    void toggle();
    /// The remove button's click: closes whatever control is open, then calls `remove`.
    void removeContent();
    RuleApplicationPickerPopover* popoverContent() const { return m_content; }
    RuleNodeEditorPopoverModifier* popover() const { return m_popover; }
    RuleApplicationIcon* icon() const { return m_icon; }

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void presentationChanged(bool presented);
    void selectionWritten(const std::optional<RuleApplicationReference>& selection);
    void refreshLabel();
    void ensurePopover();

    Services m_services;
    Configuration m_configuration;
    RuleApplicationCatalog* m_catalog;
    RuleInlineControlShell* m_shell = nullptr;
    RuleVariableHint* m_hint = nullptr;
    RuleApplicationIcon* m_icon = nullptr;
    QLabel* m_title = nullptr;
    RuleInlineDropdownAccessory* m_chevron = nullptr;
    QPointer<RuleNodeEditorPopoverModifier> m_popover;
    RuleApplicationPickerPopover* m_content = nullptr;
    bool m_wasPresented = false;
    bool m_hovering = false;
    bool m_pressed = false;
    ClockTimer m_loadTimer;
};

} // namespace mivo
