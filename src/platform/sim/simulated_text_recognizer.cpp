#include "platform/sim/simulated_text_recognizer.h"

namespace mivo {

QCoro::Task<QStringList> SimulatedTextRecognizer::recognize(QImage image) {
    m_images.append(std::move(image));
    if (m_failure) {
        throw *m_failure;
    }
    co_return m_lines;
}

} // namespace mivo
