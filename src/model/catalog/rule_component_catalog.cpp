#include "model/catalog/rule_component_catalog.h"

#include "model/catalog/action_definitions.h"
#include "model/catalog/definition_conventions.h"
#include "model/catalog/trigger_definitions.h"
#include "model/definitions/parameter_default_values.h"
#include "model/definitions/parameter_requirements.h"
#include "platform/clock.h"
#include "platform/input_sources.h"
#include "platform/platform.h"
#include "platform/rule_coded_error.h"
#include "shared/localization.h"
#include "shared/ordinal_compare.h"

#include <QMutex>
#include <algorithm>
#include <atomic>
#include <limits>
#include <vector>

namespace mivo {

/// The definitions whose input-source parameters wait for the platform's listing.
struct RuleComponentCatalog::LateInputSources {
    struct Slot {
        const RuleComponentDefinition* built = nullptr;
        std::unique_ptr<const RuleComponentDefinition> completed;
        std::atomic<const RuleComponentDefinition*> published{nullptr};
    };

    const InputSources* sources = nullptr;
    std::vector<std::unique_ptr<Slot>> entries;
    QMutex mutex;
};

namespace {

QString localizedText(const RuleComponentDefinition& definition, const char* suffix, const QString& english) {
    return localizedAppString(
        QStringLiteral("component.%1.%2").arg(definition.key.rawValue(), QLatin1String(suffix)), english);
}

qint64 sortOrderOf(const RuleComponentDefinition& definition) {
    return definition.sortOrder.value_or(std::numeric_limits<qint64>::max());
}

} // namespace

/// A definition whose availability follows a feature that comes and goes, and its unsupported
/// twin.
struct RuleComponentCatalog::Followed {
    const RuleComponentDefinition* built = nullptr;
    QList<RulePlatformFeature> features;
    std::unique_ptr<const RuleComponentDefinition> unsupported;
};

RuleComponentCatalog::RuleComponentCatalog(QList<RuleComponentDefinition> definitions, const Clock& clock,
                                           const RulePlatformFeatures& features)
    : m_clock(&clock) {
    auto data = std::make_shared<Data>();
    data->features = features;
    QList<std::pair<RuleComponentKey, QList<RulePlatformFeature>>> followedKeys;
    for (RuleComponentDefinition& definition : definitions) {
        const QList<RulePlatformFeature> needed = requiredPlatformFeatures(definition);
        QList<RulePlatformFeature> followed;
        std::optional<RulePlatformFeature> missing;
        for (const RulePlatformFeature feature : needed) {
            if (features.isFollowed(feature)) {
                followed.append(feature);
            } else if (!features.supports(feature) && !missing) {
                missing = feature;
            }
        }
        if (missing && definition.availability == RuleComponentAvailability::available) {
            definition.availability = RuleComponentAvailability::unsupported;
            definition.unsupportedReason = missingFeatureReason(*missing);
        }
        if (!followed.isEmpty() && definition.availability == RuleComponentAvailability::available) {
            followedKeys.append({definition.key, std::move(followed)});
        }
        if (!data->definitionsByKey.emplace(definition.key, definition).second) {
            throw RuleCodedError(QStringLiteral("duplicate_component_key"),
                                 QStringLiteral("The component catalogue repeats a component key."),
                                 QJsonObject{{QStringLiteral("key"), definition.key.rawValue()}});
        }
        // The search text is computed once, in the language in effect now.
        QStringList parts{localizedText(definition, "title", definition.title),
                          localizedText(definition, "description", definition.description),
                          definition.pickerGroup.value_or(QString())};
        parts.append(definition.keywords);
        data->searchTextByKey.insert(definition.key.rawValue(), foldedSearchText(parts.join(u' ')));
    }
    data->definitions = std::move(definitions);
    for (auto& [key, followed] : followedKeys) {
        const RuleComponentDefinition& built = data->definitionsByKey.at(key);
        RuleComponentDefinition unsupported = built;
        unsupported.availability = RuleComponentAvailability::unsupported;
        for (auto feature = followed.cbegin(); !unsupported.unsupportedReason && feature != followed.cend();
             ++feature) {
            unsupported.unsupportedReason = missingFeatureReason(*feature);
        }
        data->followed.push_back(std::make_unique<Followed>(
            Followed{&built, std::move(followed),
                     std::make_unique<const RuleComponentDefinition>(std::move(unsupported))}));
    }
    m_data = std::move(data);
}

const RuleComponentDefinition& RuleComponentCatalog::inEffect(const RuleComponentDefinition& built) const {
    for (const std::unique_ptr<Followed>& entry : m_data->followed) {
        if (entry->built->key == built.key) {
            const bool missing =
                std::any_of(entry->features.cbegin(), entry->features.cend(),
                            [&](RulePlatformFeature feature) { return !m_data->features.supports(feature); });
            return missing ? *entry->unsupported : built;
        }
    }
    return built;
}

RuleComponentCatalog RuleComponentCatalog::builtIn(const Clock& clock, const RuleCatalogContext& context,
                                                   const RulePlatformFeatures& features) {
    QList<RuleComponentDefinition> definitions = triggerDefinitions();
    definitions.append(actionDefinitions(context));
    RuleComponentCatalog catalog(std::move(definitions), clock, features);
    if (context.inputSources && !context.inputSources->hasListed()) {
        catalog.completeWhenInputSourcesAreListed(*context.inputSources);
    }
    return catalog;
}

void RuleComponentCatalog::completeWhenInputSourcesAreListed(const InputSources& sources) {
    auto late = std::make_shared<LateInputSources>();
    late->sources = &sources;
    for (const auto& [key, definition] : m_data->definitionsByKey) {
        const bool offersSources = std::any_of(definition.parameters.cbegin(), definition.parameters.cend(),
                                               &isInputSourceParameter);
        if (offersSources) {
            late->entries.push_back(std::make_unique<LateInputSources::Slot>());
            late->entries.back()->built = &definition;
        }
    }
    if (late->entries.empty()) {
        return;
    }
    // Built here and not shared yet: the definitions stay where they are.
    auto data = std::const_pointer_cast<Data>(m_data);
    data->lateInputSources = std::move(late);
}

const RuleComponentDefinition*
RuleComponentCatalog::completedDefinition(const RuleComponentDefinition& built) const {
    LateInputSources& late = *m_data->lateInputSources;
    const auto slot = std::find_if(late.entries.cbegin(), late.entries.cend(),
                                   [&](const auto& each) { return each->built == &built; });
    if (slot == late.entries.cend()) {
        return &built;
    }
    if (const RuleComponentDefinition* published = (*slot)->published.load(std::memory_order_acquire)) {
        return published;
    }
    if (!late.sources->hasListed()) {
        return &built;
    }
    QMutexLocker lock(&late.mutex);
    if (!(*slot)->completed) {
        const RuleValueSchema listed = RuleValueSchema::inputSource(late.sources);
        RuleComponentDefinition completed = built;
        for (RuleParameterDefinition& parameter : completed.parameters) {
            if (isInputSourceParameter(parameter)) {
                parameter.schema = listed;
            }
        }
        (*slot)->completed = std::make_unique<const RuleComponentDefinition>(std::move(completed));
        (*slot)->published.store((*slot)->completed.get(), std::memory_order_release);
    }
    return (*slot)->completed.get();
}

RuleComponentCatalog RuleComponentCatalog::forPlatform(const Platform& platform) {
    Q_ASSERT(platform.clock);
    return builtIn(*platform.clock, RuleCatalogContext{platform.inputSources},
                   RulePlatformFeatures::of(platform));
}

const RuleComponentDefinition* RuleComponentCatalog::definition(const RuleComponentKey& key) const {
    const auto found = m_data->definitionsByKey.find(key);
    if (found == m_data->definitionsByKey.end()) {
        return nullptr;
    }
    const RuleComponentDefinition& current = inEffect(found->second);
    return m_data->lateInputSources ? completedDefinition(current) : &current;
}

QString RuleComponentCatalog::searchText(const RuleComponentKey& key) const {
    return m_data->searchTextByKey.value(key.rawValue());
}

QList<RuleComponentDefinition> RuleComponentCatalog::search(std::optional<RuleComponentKind> kind,
                                                            const QString& query) const {
    const QString folded = foldedSearchText(query);
    QList<RuleComponentDefinition> found;
    for (const RuleComponentDefinition& definition : m_data->definitions) {
        if ((kind && definition.kind != *kind) ||
            inEffect(definition).availability != RuleComponentAvailability::available) {
            continue;
        }
        if (folded.isEmpty() || searchText(definition.key).contains(folded)) {
            found.append(definition);
        }
    }
    std::sort(found.begin(), found.end(), compareDefinitions);
    return found;
}

QString RuleComponentCatalog::caseAndDiacriticFolded(const QString& text) {
    // Diacritics go with the non-spacing marks of the canonical decomposition; letters that
    // carry a mark of their own (spacing or enclosing) keep it.
    const QString decomposed = text.normalized(QString::NormalizationForm_D);
    QList<uint> scalars = decomposed.toUcs4();
    scalars.removeIf([](uint scalar) { return QChar::category(scalar) == QChar::Mark_NonSpacing; });
    return QString::fromUcs4(reinterpret_cast<const char32_t*>(scalars.constData()), scalars.size())
        .toCaseFolded()
        .normalized(QString::NormalizationForm_C);
}

QString RuleComponentCatalog::foldedSearchText(const QString& text) {
    QList<uint> kept = caseAndDiacriticFolded(text).toUcs4();
    kept.removeIf([](uint scalar) { return !QChar::isLetterOrNumber(scalar) && !QChar::isMark(scalar); });
    return QString::fromUcs4(reinterpret_cast<const char32_t*>(kept.constData()), kept.size());
}

bool RuleComponentCatalog::compareDefinitions(const RuleComponentDefinition& first,
                                              const RuleComponentDefinition& second) {
    if (first.category != second.category) {
        const qint64 firstRank = categorySortRank(first);
        const qint64 secondRank = categorySortRank(second);
        if (firstRank != secondRank) {
            return firstRank < secondRank;
        }
        return ordinalCompare(first.category.rawValue, second.category.rawValue) < 0;
    }
    if (sortOrderOf(first) != sortOrderOf(second)) {
        return sortOrderOf(first) < sortOrderOf(second);
    }
    const int titles = ordinalCompare(localizedComponentTitle(first), localizedComponentTitle(second));
    if (titles != 0) {
        return titles < 0;
    }
    // Twins with one title (the same integration of two browsers) would otherwise land in
    // whatever order the sort leaves them.
    return ordinalCompare(first.key.rawValue(), second.key.rawValue()) < 0;
}

RuleComponentSupportState RuleComponentCatalog::supportState(RuleComponentKind wantedKind,
                                                             const RuleComponentInstance& instance) const {
    RuleComponentSupportState support =
        RuleComponentSupportState::of(wantedKind, m_data->definitionsByKey, instance);
    if (support.state == RuleComponentSupportState::Case::supported && support.definition &&
        !m_data->followed.empty()) {
        const RuleComponentDefinition& current = inEffect(*support.definition);
        if (current.availability != RuleComponentAvailability::available) {
            return RuleComponentSupportState::unsupported(current);
        }
    }
    if (m_data->lateInputSources && support.definition) {
        const RuleComponentDefinition* built = &m_data->definitionsByKey.at(instance.key);
        if (const RuleComponentDefinition* completed = completedDefinition(*built); completed != built) {
            support.definition = *completed;
        }
    }
    return support;
}

const RuleComponentDefinition*
RuleComponentCatalog::supportedDefinition(RuleComponentKind wantedKind,
                                          const RuleComponentInstance& instance) const {
    const auto found = m_data->definitionsByKey.find(instance.key);
    if (found == m_data->definitionsByKey.end() || found->second.kind != wantedKind ||
        inEffect(found->second).availability != RuleComponentAvailability::available) {
        return nullptr;
    }
    return m_data->lateInputSources ? completedDefinition(found->second) : &found->second;
}

std::optional<RuleComponentInstance> RuleComponentCatalog::newInstance(const RuleComponentKey& key) const {
    const RuleComponentDefinition* found = definition(key);
    if (!found) {
        return std::nullopt;
    }
    RuleComponentInstance instance;
    instance.id = QUuid::createUuid();
    instance.key = key;
    instance.configuration.values = applyingDefaultValues(*found, found->defaultConfiguration.values, true);
    return instance;
}

RuleComponentValue::Dictionary
RuleComponentCatalog::applyingDefaultValues(const RuleComponentDefinition& definition,
                                            RuleComponentValue::Dictionary values,
                                            bool includeFactoryDefaults) const {
    return mivo::applyingDefaultValues(definition, std::move(values), includeFactoryDefaults, m_clock->now());
}

RuleInstanceCompletion RuleComponentCatalog::storedInstanceCompletion() const {
    return [data = m_data](RuleComponentInstance& instance) {
        const auto found = data->definitionsByKey.find(instance.key);
        if (found != data->definitionsByKey.end()) {
            instance.configuration.values =
                completingStoredValues(found->second, std::move(instance.configuration.values));
        }
    };
}

} // namespace mivo
