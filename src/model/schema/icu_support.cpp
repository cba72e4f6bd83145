#include "model/schema/icu_support.h"

#include <QLocale>

namespace mivo::detail {

icu::Locale currentIcuLocale() { return icu::Locale(QLocale().name().toUtf8().constData()); }

} // namespace mivo::detail
