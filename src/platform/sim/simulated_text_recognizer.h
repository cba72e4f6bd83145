#pragma once

#include "platform/text_recognizer.h"

#include <QList>
#include <optional>

namespace mivo {

/// Answers every recognition with the lines tests scripted, or with a scripted failure; keeps
/// the images it was given.
class SimulatedTextRecognizer final : public TextRecognizer {
public:
    QCoro::Task<QStringList> recognize(QImage image, CancellationToken token = {}) override;
    QString callName() const override { return QStringLiteral("VNImageRequestHandler.perform"); }

    void setLines(QStringList lines) { m_lines = std::move(lines); }
    void setFailure(std::optional<TextRecognitionFailure> failure) { m_failure = std::move(failure); }
    const QList<QImage>& images() const { return m_images; }

private:
    QStringList m_lines;
    std::optional<TextRecognitionFailure> m_failure;
    QList<QImage> m_images;
};

} // namespace mivo
