// The program's logo for the page footer, 422 x 89 pixels, drawn by code: a blue badge with a white
// "Z" and three runway bars beside it.
#pragma once

#include <memory>

#include "platform/printengine/page_objects.h"

inline constexpr int kLogoPictureId = 141;
inline constexpr int kLogoWidth = 422;
inline constexpr int kLogoHeight = 89;

printengine::Picture MakeLogoPicture();

// The logo as every page footer places it: drawn on the first call, then kept for the run.
const std::shared_ptr<const printengine::Picture>& LogoPicture();
