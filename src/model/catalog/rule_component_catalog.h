#pragma once

#include "model/catalog/rule_catalog_context.h"
#include "model/catalog/rule_platform_features.h"
#include "model/definitions/rule_component_definition.h"
#include "model/definitions/rule_component_support_state.h"

#include <QHash>
#include <QList>
#include <QString>
#include <memory>
#include <optional>
#include <vector>

namespace mivo {

class Clock;
class InputSources;
struct Platform;

/// The index of every built-in trigger and action: the definition of a component key, the
/// picker's search and order, and the defaults of new instances.
///
/// Built once, explicitly, after the settings (the interface language of the search texts)
/// and the platform exist, and passed by reference to whoever needs it. Immutable afterwards
/// and cheap to copy (copies share the definitions); reads and searches are safe from any
/// thread. The clock is only read for the factory defaults of new instances and must outlive
/// the catalogue.
class RuleComponentCatalog final {
public:
    /// A catalogue of `definitions`, which must not repeat a key (throws RuleCodedError
    /// "duplicate_component_key"). A definition that needs a feature `features` lacks is kept
    /// as `unsupported`: stored rules holding it still resolve, the search never offers it.
    RuleComponentCatalog(QList<RuleComponentDefinition> definitions, const Clock& clock,
                         const RulePlatformFeatures& features = RulePlatformFeatures::all());

    /// The built-in triggers followed by the built-in actions.
    static RuleComponentCatalog builtIn(const Clock& clock, const RuleCatalogContext& context,
                                        const RulePlatformFeatures& features);
    /// The built-in catalogue for a running platform (its clock, input sources and features).
    static RuleComponentCatalog forPlatform(const Platform& platform);

    /// Every definition in list order.
    const QList<RuleComponentDefinition>& definitions() const { return m_data->definitions; }
    const RuleComponentDefinitionsByKey& definitionsByKey() const { return m_data->definitionsByKey; }
    /// The definition of a key, whatever its kind, or nullptr.
    ///
    /// A built-in catalogue made before the platform's input sources were listed (a desktop
    /// that learns them asynchronously) completes the definitions whose parameters offer them:
    /// the first lookup after the listing builds each one again with the sources of that
    /// moment, once, and every later lookup returns it. `definitions()` and
    /// `definitionsByKey()` keep the definitions as built.
    const RuleComponentDefinition* definition(const RuleComponentKey& key) const;
    /// The folded search text stored for a key; empty when there is none.
    QString searchText(const RuleComponentKey& key) const;

    /// The available definitions of `kind` (every kind when absent) whose search text holds
    /// the folded query, in picker order. An empty query matches all of them.
    QList<RuleComponentDefinition> search(std::optional<RuleComponentKind> kind, const QString& query) const;

    /// Lower case without diacritics, keeping letters, marks and numbers only.
    static QString foldedSearchText(const QString& text);
    /// Case- and diacritic-insensitive form of a text: the non-spacing marks of its canonical
    /// decomposition dropped, case folded, recomposed. Every character else is kept.
    static QString caseAndDiacriticFolded(const QString& text);
    /// Whether `first` comes strictly before `second` in the picker: category rank, the
    /// category texts for equal ranks, sort order (missing last), localised title, key.
    static bool compareDefinitions(const RuleComponentDefinition& first,
                                   const RuleComponentDefinition& second);

    /// How a stored instance relates to this catalogue when a component of `wantedKind` is
    /// expected; its definition is the one `definition` gives.
    RuleComponentSupportState supportState(RuleComponentKind wantedKind,
                                           const RuleComponentInstance& instance) const;
    /// The definition `supportState` carries when it is `supported`, without a copy of it; nullptr
    /// in every other state. Checks run for every instance of every rule, on several threads at
    /// once: a copy of a definition is dozens of shared texts and lists counted up and down.
    const RuleComponentDefinition* supportedDefinition(RuleComponentKind wantedKind,
                                                       const RuleComponentInstance& instance) const;

    /// A new instance of a known component: a fresh id and the definition's default
    /// configuration completed with every default, factory defaults included, at the clock's
    /// now. None for an unknown key.
    std::optional<RuleComponentInstance> newInstance(const RuleComponentKey& key) const;

    /// The values completed from the definition at the clock's now (see
    /// `applyingDefaultValues`): with factory defaults for copies and wait-until, without
    /// for the runtime.
    RuleComponentValue::Dictionary applyingDefaultValues(const RuleComponentDefinition& definition,
                                                         RuleComponentValue::Dictionary values,
                                                         bool includeFactoryDefaults) const;

    /// The completion the rules-file reader hands every instance: fixed defaults of the
    /// instance's definition (looked up whatever its kind) fill missing parameters, stored
    /// values stay as read (`completingStoredValues`). The function shares this catalogue's
    /// definitions and stays valid after the catalogue is gone.
    RuleInstanceCompletion storedInstanceCompletion() const;

private:
    struct LateInputSources;
    struct Followed;

    struct Data {
        QList<RuleComponentDefinition> definitions;
        RuleComponentDefinitionsByKey definitionsByKey;
        QHash<QString, QString> searchTextByKey;
        std::shared_ptr<LateInputSources> lateInputSources;
        RulePlatformFeatures features;
        std::vector<std::unique_ptr<Followed>> followed;
    };

    /// The definition as the followed features make it now: `built` or its unsupported twin.
    const RuleComponentDefinition& inEffect(const RuleComponentDefinition& built) const;

    void completeWhenInputSourcesAreListed(const InputSources& sources);
    const RuleComponentDefinition* completedDefinition(const RuleComponentDefinition& built) const;

    std::shared_ptr<const Data> m_data;
    const Clock* m_clock;
};

} // namespace mivo
