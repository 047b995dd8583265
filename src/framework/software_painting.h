#pragma once
// How the web view paints, chosen before its processes start.

namespace glyphary {

// Where the X server offers no direct rendering (no DRI3 or DRI2: a virtual or remote display), GL
// is Mesa's software rasteriser, on which the web view's GPU painting is several times slower than
// its CPU painting; there the web view is told to paint with the CPU. A choice already in the
// environment stands. Call before any other thread starts: it may change the environment.
void prefer_cpu_painting_without_direct_rendering();

}  // namespace glyphary
