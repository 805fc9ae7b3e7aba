#pragma once

namespace st::app {

// The features a build shows. Fixed when the program is built: kEdition holds
// this build's values (CMake option ST_EDITION); windows take an
// EditionSwitches so tests can build them with either edition's values.
struct EditionSwitches {
    bool askLogin = true;
    bool showLoginFields = false;
    bool showAnonymousStart = true;
    bool showTerms = true;
    bool picturesOnly = false;
    bool showPictures = true;
    bool showDetailPictures = true;
    bool allowOwnComments = false;
    bool showComments = false;
    bool showCustomsCodes = true;
};

// The public edition: anonymous start only, no comments or notes.
inline constexpr EditionSwitches kPublicEdition{};

// The expert edition: login fields beside the anonymous start, comments,
// additional notes and the experts' own comments.
inline constexpr EditionSwitches kExpertEdition = [] {
    EditionSwitches e;
    e.showLoginFields = true;
    e.allowOwnComments = true;
    e.showComments = true;
    return e;
}();

#if defined(ST_EDITION_EXPERT) && ST_EDITION_EXPERT
inline constexpr EditionSwitches kEdition = kExpertEdition;
#else
inline constexpr EditionSwitches kEdition = kPublicEdition;
#endif

}  // namespace st::app
