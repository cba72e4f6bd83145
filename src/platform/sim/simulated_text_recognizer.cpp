#include "platform/sim/simulated_text_recognizer.h"

namespace mivo {

QCoro::Task<QStringList> SimulatedTextRecognizer::recognize(QImage image, CancellationToken token) {
    token.throwIfCancelled();
    m_images.append(std::move(image));
    if (m_failure) {
        throw *m_failure;
    }
    // A copy: QCoro moves from an lvalue handed to co_return.
    co_return QStringList(m_lines);
}

} // namespace mivo
