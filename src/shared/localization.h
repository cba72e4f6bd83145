#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

namespace mivo {

class Settings;

/// The interface language; the raw value names the language's folder of string tables.
enum class AppLanguage { English, SimplifiedChinese };

QString appLanguageRawValue(AppLanguage language);
/// The language the user default "appLanguage" names: exactly "zh-Hans" is Simplified Chinese,
/// anything else English.
AppLanguage appLanguageIn(const Settings& settings);

/// The four string tables. `RuleCopy` is the default.
enum class AppStringTable { RuleCopy, AppUI, PermissionCopy, ExecutionLogs };

QString appStringTableName(AppStringTable table);

using PlaceholderArguments = QHash<QString, QString>;

/// Connects the lookup to the user defaults. The language is cached and refreshed from the
/// settings' change signal, so a change applies to the next lookup on any thread. Call on the
/// main thread; pass nullptr to detach (lookups then use English).
void installLocalizationSettings(Settings* settings);

/// "appLanguage" holding exactly "zh-Hans" selects Simplified Chinese; anything else English.
AppLanguage storedAppLanguage();

/// The text for `key` in `table` of the stored language. A missing folder, table or key gives
/// `englishDefault` (the key itself when that is empty too); an empty translation gives
/// `englishDefault`. Thread-safe.
QString localizedAppString(const QString& key, const QString& englishDefault,
                           AppStringTable table = AppStringTable::RuleCopy);

/// The same lookup in a given language, whatever is stored.
QString localizedAppStringIn(AppLanguage language, const QString& key, const QString& englishDefault,
                             AppStringTable table = AppStringTable::RuleCopy);

bool placeholdersAreWellFormed(const QString& text);
/// Names in order of appearance, duplicates kept; empty when any placeholder is malformed.
QStringList placeholderNames(const QString& text);
/// Both well formed and carrying the same names the same number of times, in any order.
bool placeholdersMatch(const QString& translated, const QString& englishDefault);
QString fillPlaceholders(const QString& text, const PlaceholderArguments& arguments);

/// Looks the text up, falls back to the English default when the placeholders disagree, and
/// fills it.
QString localizedAppStringWithArguments(const QString& key, const QString& englishDefault,
                                        const PlaceholderArguments& arguments,
                                        AppStringTable table = AppStringTable::RuleCopy);
/// As localizedAppStringWithArguments, with every argument wrapped in "**" (bold mark-up).
QString localizedAppStringWithBoldArguments(const QString& key, const QString& englishDefault,
                                            const PlaceholderArguments& arguments,
                                            AppStringTable table = AppStringTable::RuleCopy);

/// Grows whenever the loaded string tables are dropped, so that texts built from them can be
/// kept per language and generation. Thread-safe.
quint64 localizationGeneration();

namespace detail {
/// For tests: where the string tables are read from (default ":/i18n"). Clears loaded tables;
/// only while no other thread looks texts up.
void setLocalizationRoot(const QString& root);
} // namespace detail

} // namespace mivo
