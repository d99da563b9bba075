// Writes images as PNG files so that a person can look at what a test drew.
#pragma once
#include <filesystem>
#include <string>

#include "graphics/image/ARGB8888Lib.h"

namespace kiv::test {

// Writes the image's pixels (alpha kept) as a PNG file; false when the image
// is empty or the file cannot be written.
bool WritePng(const TARGB8888& Image, const std::filesystem::path& Path);

// Where a test writes the picture it got: <build>/test-output/graphics/<Name>.png
// (the folder is made).
std::filesystem::path PngOutputPath(const std::string& Name);

}  // namespace kiv::test
