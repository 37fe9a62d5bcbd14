#pragma once
// Small TIFF files written with libtiff, for tests that need images on disk.
#include <tiffio.h>

#include <cstdint>
#include <string>
#include <vector>

struct TiffFixture {
  uint32_t width = 2;
  uint32_t height = 2;
  uint16_t samplesPerPixel = 3;
  uint16_t bitsPerSample = 8;
  uint16_t photometric = PHOTOMETRIC_RGB;
  uint16_t sampleFormat = 0;        // 0: leave the tag out
  uint16_t inkSet = 0;              // 0: leave the tag out
  bool unassociatedAlpha = false;   // the last sample is an alpha channel
  std::vector<uint16_t> colorMap;   // palette images: red, green, blue runs of 1 << bits entries
  std::vector<uint8_t> rows;        // packed samples, top row first; zeros when short
  uint32_t rowsWritten = UINT32_MAX;  // fewer rows leaves the rest of the image unwritten
};

// Writes the fixture to `path`; false when libtiff refuses.
inline bool WriteTiff(const std::string& path, const TiffFixture& f) {
  TIFF* tif = TIFFOpen(path.c_str(), "w");
  if (tif == nullptr) return false;
  TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, f.width);
  TIFFSetField(tif, TIFFTAG_IMAGELENGTH, f.height);
  TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, f.samplesPerPixel);
  TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, f.bitsPerSample);
  TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, f.photometric);
  TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(tif, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
  TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, f.height);
  if (f.sampleFormat != 0) TIFFSetField(tif, TIFFTAG_SAMPLEFORMAT, f.sampleFormat);
  if (f.inkSet != 0) TIFFSetField(tif, TIFFTAG_INKSET, f.inkSet);
  if (f.unassociatedAlpha) {
    uint16_t extra = EXTRASAMPLE_UNASSALPHA;
    TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, 1, &extra);
  }
  if (!f.colorMap.empty()) {
    const size_t n = f.colorMap.size() / 3;
    TIFFSetField(tif, TIFFTAG_COLORMAP, f.colorMap.data(), f.colorMap.data() + n, f.colorMap.data() + 2 * n);
  }
  const size_t rowBytes = (size_t{f.width} * f.samplesPerPixel * f.bitsPerSample + 7) / 8;
  std::vector<uint8_t> row(rowBytes);
  bool ok = true;
  for (uint32_t y = 0; y < f.height && y < f.rowsWritten; ++y) {
    for (size_t i = 0; i < rowBytes; ++i) {
      const size_t at = y * rowBytes + i;
      row[i] = at < f.rows.size() ? f.rows[at] : 0;
    }
    ok = TIFFWriteScanline(tif, row.data(), y, 0) == 1 && ok;
  }
  TIFFClose(tif);
  return ok;
}
