#pragma once

#include "platform/appearance.h"

#include <QList>
#include <atomic>

namespace mivo {

/// An appearance a test switches between light and dark. Starts light. Every request is
/// recorded and answers `accepted` unless told otherwise; an accepted one shows the requested
/// appearance at once unless the desktop is told to ignore requests.
class SimulatedAppearance final : public Appearance {
    Q_OBJECT
public:
    using Appearance::Appearance;

    bool usesDarkAppearance() const override { return m_dark.load(); }
    QString requestName(bool dark) const override;
    QCoro::Task<SystemRequestAnswer> requestDarkAppearance(bool dark, CancellationToken token) override;

    void setDark(bool dark) {
        if (m_dark.exchange(dark) != dark) {
            emit darkAppearanceChanged(dark);
        }
    }

    void setRequestAnswer(SystemRequestAnswer answer) { m_answer = std::move(answer); }
    /// Whether an accepted request changes what the desktop shows.
    void setFollowsRequests(bool follows) { m_followsRequests = follows; }
    /// Every request made, in order: true for dark.
    const QList<bool>& requests() const { return m_requests; }

private:
    std::atomic<bool> m_dark{false};
    SystemRequestAnswer m_answer;
    bool m_followsRequests = true;
    QList<bool> m_requests;
};

} // namespace mivo
