#pragma once

#include "actions/browser/browser_bridge_results.h"
#include "platform/cancellation_token.h"

#include <QList>
#include <optional>
#include <qcoro/qcorotask.h>

namespace mivo {

/// Which browser the picker lists and drives.
enum class BrowserWindowPickerBackend { chrome, safari };

/// What the user chose in the picker: a window, or one of its tabs.
struct ChromeWindowPickerSelection {
    QString windowID;
    /// 1-based; none when the window itself was chosen.
    std::optional<qint64> tabIndex;
    friend bool operator==(const ChromeWindowPickerSelection&, const ChromeWindowPickerSelection&) = default;
};

/// The floating browser window and tab picker. While it is open it lists tabs and opens, closes and
/// reloads windows and tabs by itself; the caller gets only the final choice.
class ChromeWindowPickerPresenter {
public:
    virtual ~ChromeWindowPickerPresenter() = default;

    /// Shows `windows` (and `tabs`, preloaded) and waits for the user. None when the picker is
    /// dismissed, when another request holds it, or once `token` fires (the picker then closes).
    /// Main thread; never throws.
    virtual QCoro::Task<std::optional<ChromeWindowPickerSelection>>
    choose(QList<ChromeWindowSnapshot> windows, QList<ChromeTabSnapshot> tabs,
           BrowserWindowPickerBackend browser, CancellationToken token) = 0;
};

} // namespace mivo
