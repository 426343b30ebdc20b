// The program's logo for the page footer, 422 x 89 pixels, drawn by code: a blue badge with a white
// "Z" and three runway bars beside it.
#pragma once

#include "platform/printengine/page_objects.h"

inline constexpr int kLogoPictureId = 141;
inline constexpr int kLogoWidth = 422;
inline constexpr int kLogoHeight = 89;

printengine::Picture MakeLogoPicture();
