// A B_RGB32 bitmap as the bytes of an uncompressed 24-bit BMP file (rows bottom-up, each
// padded to four bytes), the form every skin reader takes. Empty for a bitmap that is not
// valid or not B_RGB32.
#pragma once

#include <vector>

class BBitmap;

std::vector<unsigned char> BmpBytes(const BBitmap& bitmap);
