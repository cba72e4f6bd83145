#pragma once

#include <QString>

namespace mivo {

/// A fixed interface text looked up in the "AppUI" table with the English text as its key:
/// the translation when the table has one, else the English text. Menu titles are never passed
/// through here.
QString appUIText(const QString& english);

} // namespace mivo
