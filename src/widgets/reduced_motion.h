// Whether the platform asks for reduced motion: then controls change at once instead of
// animating.
#pragma once

bool reducedMotion();
