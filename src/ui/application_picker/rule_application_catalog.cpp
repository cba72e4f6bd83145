#include "ui/application_picker/rule_application_catalog.h"

#include "engine/common_variables/application_window_snapshot.h"
#include "model/json/json_writer.h"
#include "platform/settings.h"

#include <QFileInfo>
#include <QFutureWatcher>
#include <QJsonArray>
#include <QJsonDocument>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>

namespace mivo {

namespace {

bool equalIgnoringCase(const QString& first, const QString& second) {
    return first.compare(second, Qt::CaseInsensitive) == 0;
}

QString baseNameWithoutExtension(const QString& path) { return QFileInfo(path).completeBaseName(); }

} // namespace

RuleApplicationReference RuleInstalledApplication::reference() const {
    return RuleApplicationReference{name, bundleIdentifier, path};
}

bool RuleInstalledApplication::matches(const std::optional<RuleApplicationReference>& reference) const {
    if (!reference) {
        return false;
    }
    if (const auto wanted = trimmedNonEmptyText(reference->path);
        wanted && equalIgnoringCase(*wanted, path)) {
        return true;
    }
    if (const auto wanted = trimmedNonEmptyText(reference->bundleIdentifier);
        wanted && bundleIdentifier && equalIgnoringCase(*wanted, *bundleIdentifier)) {
        return true;
    }
    const auto wanted = trimmedNonEmptyText(reference->name);
    return wanted && equalIgnoringCase(*wanted, name);
}

std::optional<RuleInstalledApplication>
RuleInstalledApplication::fromReference(const RuleApplicationReference& reference) {
    const auto path = trimmedNonEmptyText(reference.path);
    if (!path) {
        return std::nullopt;
    }
    return RuleInstalledApplication{
        trimmedNonEmptyText(reference.name).value_or(baseNameWithoutExtension(*path)),
        trimmedNonEmptyText(reference.bundleIdentifier), *path};
}

QCollator applicationNameCollator(const QLocale& locale) {
    QCollator collator(locale.language() == QLocale::C ? QLocale(QLocale::English, QLocale::UnitedStates)
                                                       : locale);
    collator.setNumericMode(true);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    return collator;
}

QList<RuleInstalledApplication> sortedInstalledApplications(const QList<InstalledApplication>& installed,
                                                            const QCollator& collator) {
    QList<RuleInstalledApplication> applications;
    applications.reserve(installed.size());
    for (const InstalledApplication& application : installed) {
        applications.append(
            {application.name, trimmedNonEmptyText(application.bundleIdentifier), application.path});
    }
    std::stable_sort(
        applications.begin(), applications.end(),
        [&collator](const RuleInstalledApplication& first, const RuleInstalledApplication& second) {
            return collator.compare(first.name, second.name) < 0;
        });
    return applications;
}

RuleApplicationDiscovery::RuleApplicationDiscovery(const Workspace& workspace, QObject* parent)
    : QObject(parent)
    , m_workspace(workspace) {}

RuleApplicationDiscovery::~RuleApplicationDiscovery() {
    if (m_running) {
        m_future.waitForFinished();
    }
}

void RuleApplicationDiscovery::start() {
    if (m_cached || m_running) {
        return;
    }
    m_running = true;
    ++m_discoveries;
    auto* watcher = new QFutureWatcher<QList<RuleInstalledApplication>>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher] {
        m_cached = watcher->result();
        watcher->deleteLater();
        m_running = false;
        emit discovered(*m_cached);
    });
    const Workspace* workspace = &m_workspace;
    m_future = QtConcurrent::run([workspace] {
        // A collator is made on the thread that uses it.
        return sortedInstalledApplications(workspace->installedApplications(), applicationNameCollator());
    });
    watcher->setFuture(m_future);
}

RuleApplicationCatalog::RuleApplicationCatalog(RuleApplicationDiscovery& discovery, QObject* parent)
    : QObject(parent)
    , m_discovery(discovery) {}

void RuleApplicationCatalog::loadIfNeeded() {
    if (m_hasLoaded) {
        return;
    }
    m_hasLoaded = true;
    if (const auto& cached = m_discovery.cachedApplications()) {
        m_applications = *cached;
        emit changed();
        return;
    }
    m_isLoading = true;
    connect(&m_discovery, &RuleApplicationDiscovery::discovered, this, &RuleApplicationCatalog::publish,
            Qt::SingleShotConnection);
    m_discovery.start();
    emit changed();
}

void RuleApplicationCatalog::publish(const QList<RuleInstalledApplication>& applications) {
    m_applications = applications;
    m_isLoading = false;
    emit changed();
}

bool isRememberable(const RuleApplicationReference& reference) {
    return trimmedNonEmptyText(reference.path) || trimmedNonEmptyText(reference.bundleIdentifier) ||
           trimmedNonEmptyText(reference.name);
}

bool isSameApplication(const RuleApplicationReference& first, const RuleApplicationReference& second) {
    const auto same = [](const std::optional<QString>& a,
                         const std::optional<QString>& b) -> std::optional<bool> {
        const auto left = trimmedNonEmptyText(a);
        const auto right = trimmedNonEmptyText(b);
        if (!left || !right) {
            return std::nullopt;
        }
        return equalIgnoringCase(*left, *right);
    };
    if (same(first.path, second.path).value_or(false)) {
        return true;
    }
    if (same(first.bundleIdentifier, second.bundleIdentifier).value_or(false)) {
        return true;
    }
    return same(first.name, second.name).value_or(false);
}

QList<RuleApplicationReference> loadRecentApplications(const Settings& settings) {
    const std::optional<QVariant> stored = settings.value(kRecentApplicationsKey);
    if (!stored || stored->typeId() != QMetaType::QByteArray) {
        return {};
    }
    const QJsonDocument document = QJsonDocument::fromJson(stored->toByteArray());
    if (!document.isArray()) {
        return {};
    }
    QList<RuleApplicationReference> references;
    try {
        for (const QJsonValue& element : document.array()) {
            if (!element.isObject()) {
                return {};
            }
            references.append(RuleApplicationReference::fromJson(element));
        }
    } catch (const std::exception&) {
        return {};
    }
    return references.mid(0, kMaximumRecentApplications);
}

namespace {

void storeRecentApplications(Settings& settings, const QList<RuleApplicationReference>& references) {
    QJsonArray array;
    for (const RuleApplicationReference& reference : references.mid(0, kMaximumRecentApplications)) {
        array.append(reference.toJson());
    }
    try {
        settings.setValue(kRecentApplicationsKey, writeJson(array, JsonLayout::Compact));
    } catch (const std::exception&) {
        // Nothing written: the stored list stays as it was.
    }
}

} // namespace

void rememberRecentApplication(Settings& settings, const RuleApplicationReference& reference) {
    if (!isRememberable(reference)) {
        return;
    }
    QList<RuleApplicationReference> references = loadRecentApplications(settings);
    references.removeIf(
        [&](const RuleApplicationReference& entry) { return isSameApplication(entry, reference); });
    references.prepend(reference);
    storeRecentApplications(settings, references);
}

void removeRecentApplication(Settings& settings, const RuleApplicationReference& reference) {
    QList<RuleApplicationReference> references = loadRecentApplications(settings);
    references.removeIf(
        [&](const RuleApplicationReference& entry) { return isSameApplication(entry, reference); });
    storeRecentApplications(settings, references);
}

RuleApplicationPickerRecents settingsRecentApplications(Settings& settings) {
    return {[&settings] { return loadRecentApplications(settings); },
            [&settings](const RuleApplicationReference& reference) {
                rememberRecentApplication(settings, reference);
            },
            [&settings](const RuleApplicationReference& reference) {
                removeRecentApplication(settings, reference);
            }};
}

} // namespace mivo
