#pragma once
// `duskhouse --gallery DIR`: a fixed set of screenshots of the game's look, written into DIR:
// every menu, each level's first view, one moment of each cut scene played to it (and one a few
// seconds later) and the villain at 3 m in the torch's light. Each shot comes from a fresh run of
// its own, so none depends on another.

#include "app/options.h"

namespace dh {

class GameWindow;

// The names of the pictures, in the order they are taken ("level01.png", "villain.png"...).
std::vector<std::string> GalleryPictures();

// Takes every picture in the open `window`; 0 when all were written, 1 when any failed (each
// failure said on standard error, the others still taken).
int RunGallery(GameWindow& window, const Options& options);

}  // namespace dh
