#include "app/application_style.h"

#include "widgets/theme/symbols.h"

#include <QIcon>

namespace mivo {

QIcon ApplicationStyle::standardIcon(StandardPixmap standardIcon, const QStyleOption* option,
                                     const QWidget* widget) const {
    switch (standardIcon) {
    case SP_ToolBarHorizontalExtensionButton:
        return QIcon(*symbolIconPath(u"chevron.right"));
    case SP_ToolBarVerticalExtensionButton:
        return QIcon(*symbolIconPath(u"chevron.down"));
    default:
        return QProxyStyle::standardIcon(standardIcon, option, widget);
    }
}

} // namespace mivo
