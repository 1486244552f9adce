#pragma once

namespace Corvane {

// The export target, in the order of the words of the command-line target option
// "kicad/altium/xpedition/allegro/pads/eagle/pcad/cadstar/orcad/librepcb/horizon".
// Passed around as a plain int (the factories take one); ids outside 0 to 10 name no target.
enum class TargetFormat : int {
    KiCad = 0,
    Altium = 1,
    Xpedition = 2,
    Allegro = 3,
    Pads = 4,
    Eagle = 5,
    Pcad = 6,
    Cadstar = 7,
    Orcad = 8,
    LibrePcb = 9,
    Horizon = 10,
};

} // namespace Corvane
