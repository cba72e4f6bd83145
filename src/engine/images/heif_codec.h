#pragma once

#include "engine/images/rule_image_action_error.h"

#include <QByteArray>
#include <QImage>
#include <QString>
#include <chrono>
#include <variant>

namespace mivo {

/// The type identifier of a HEIF file told by its leading "ftyp" box in `head` (the file's first
/// bytes; 64 are plenty): "public.heic" when a brand names HEVC-coded images, "public.heif" for
/// a file of HEIF's generic brands only; empty for anything else (AVIF among them). Pure.
QString heifTypeIdentifier(const QByteArray& head);

/// Ends the HEIF helper's work from another thread: once fired, the helper is killed and the
/// call waiting for it gives up (a decode as unreadable, an encode as a failed write), for the
/// caller to tell a cancellation from its own token. Fired on any thread, any number of times.
class HeifWorkStop final {
public:
    HeifWorkStop();
    ~HeifWorkStop();
    HeifWorkStop(const HeifWorkStop&) = delete;
    HeifWorkStop& operator=(const HeifWorkStop&) = delete;

    void stop();
    /// An event descriptor that becomes readable once fired; -1 when none could be made.
    int descriptor() const { return m_event; }

private:
    int m_event = -1;
};

/// The longest a helper may take over one image before it is killed: a decode, an encode.
inline constexpr std::chrono::seconds kHeifDecodeTimeLimit{120};
inline constexpr std::chrono::seconds kHeifEncodeTimeLimit{600};

/// HEIC files are read and written in Mivo's HEIF helper program, through libheif, whose HEVC
/// decoder (libde265) and encoder (x265) come with Debian's libheif; were one missing, a read
/// fails as unreadable and a write as an unsupported format. A helper that is not installed
/// fails either with HelperMissingError, which names it: never as a fault of the image.

/// Decodes the primary image of the HEIF file open (for reading) on `fileDescriptor`, with its
/// rotation, mirroring and crop applied, in a helper process of its own, which the file cannot
/// end Mivo from. A declared size outside the image limits is refused before a pixel is
/// decoded. The image's pixels lie in memory the helper wrote (RGB888, or RGBA8888 when the file
/// has alpha; read-only: a write to the image copies it). Blocking: off the main thread; the
/// helper ends with Mivo, and with the thread that called (which waits for it). Gives
/// `unreadableSource` for damaged content, a helper that failed, ended by a signal, ran past
/// kHeifDecodeTimeLimit or was stopped, or one that cannot be started; `imageTooLarge` past
/// the limits. Throws HelperMissingError.
std::variant<QImage, RuleImageActionError::Case> decodeHeif(int fileDescriptor,
                                                            const HeifWorkStop* stop = nullptr);

/// `image` encoded as a HEIC file at `quality` (0 to 100; -1: the encoder's default), in a
/// helper process like `decodeHeif`'s. Blocking: off the main thread. Throws RuleImageActionError
/// `unsupportedFormat` when the encoder cannot write HEIC, `fileWriteFailed` when it refused the
/// image or the helper failed, ran past kHeifEncodeTimeLimit or was stopped; HelperMissingError.
QByteArray encodeHeic(const QImage& image, int quality, const HeifWorkStop* stop = nullptr);

} // namespace mivo
