/*
 * Registers a decoder with the RTF reader that turns embedded WMF and EMF bytes into a Picture
 * through DecodePicture and renders it at the goal size on a transparent background; a failed
 * decode gives a null image.
 */
#include "pictures/rtfpictures.h"

#include "pictures/picture.h"
#include "text/rtfreader.h"

namespace st::pictures {

void UseForRtfPictures() {
    st::text::SetRtfPictureDecoder([](const QByteArray& bytes, st::text::PictKind kind,
                                      QSize goal) -> QImage {
        // Only the two metafile kinds are handled; any other kind returns a null image.
        if (kind != st::text::PictKind::Wmf && kind != st::text::PictKind::Emf) return {};
        QString error;
        const Picture p = DecodePicture(
            bytes, kind == st::text::PictKind::Wmf ? QStringLiteral("wmf") : QStringLiteral("emf"),
            &error);
        if (p.isNull()) return {};
        QImage image = p.render(goal, Qt::transparent);
        return image;
    });
}

}  // namespace st::pictures
