#include "widgets/environment/app_ui_text.h"

#include "shared/localization.h"

namespace mivo {

QString appUIText(const QString& english) {
    return localizedAppString(english, english, AppStringTable::AppUI);
}

} // namespace mivo
