// The levels of a Deep Zoom pyramid of a picture: level 0 is one pixel, the deepest level the picture
// itself, and each level between is the picture drawn at half the size of the level below it, every
// side rounded up.
#pragma once

#include "fractal/fields/views.h"

#include <cstdint>

// The deepest level: the number of halvings, each rounded up, that bring the longer side to 1.
uint32_t DeepestLevel(PictureSize picture);

// The size of the level (at most the deepest): each side of the picture divided by 2^(deepest - level),
// rounded up.
PictureSize LevelSize(PictureSize picture, uint32_t level);
