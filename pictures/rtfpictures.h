#pragma once

namespace st::pictures {

// Lets the RTF reader draw the metafiles inside rich texts with our player.
// Call once at start-up, before any text is read.
void UseForRtfPictures();

}  // namespace st::pictures
