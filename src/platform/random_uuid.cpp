#include "platform/random_uuid.h"

#include <QRandomGenerator>

namespace mivo {

QUuid makeRandomUuid() {
    // One generator a thread, seeded on the thread's first draw with 256 bits from the system:
    // the global one takes a lock for every draw, which threads drawing at once queue on, and
    // securelySeeded draws the generator's whole state (2.5 KB) from the CPU's instruction.
    thread_local QRandomGenerator generator = [] {
        quint32 seed[8];
        QRandomGenerator::system()->fillRange(seed);
        return QRandomGenerator(seed);
    }();
    quint32 words[4];
    generator.fillRange(words);
    const auto byte = [&](int index) {
        return uchar(words[2 + index / 4] >> (8 * (index % 4)));
    };
    // The version in the high nibble of the third field, the RFC 4122 variant in the top two
    // bits of the fourth.
    return QUuid(words[0], ushort(words[1]), ushort((words[1] >> 16 & 0x0FFF) | 0x4000),
                 uchar((byte(0) & 0x3F) | 0x80), byte(1), byte(2), byte(3), byte(4), byte(5), byte(6),
                 byte(7));
}

} // namespace mivo
