#pragma once

#include <QByteArrayView>

// The number of colour components a JPEG's frame header names (1 grey,
// 3 YCbCr or RGB, 4 CMYK or YCCK); 0 when no frame header is found in
// `head`. Qt's reader turns a CMYK JPEG into RGB without saying it was one.
int jpegComponentCount(QByteArrayView head);
