#pragma once
// Writes a page as a JPEG file so that nobody ever sees it half-written: the picture goes into a
// temporary file in the same folder, which is renamed to the page's name once it is complete.
#include <stdexcept>
#include <string>

#include "Canvas.h"

namespace orvanta::tessello {

class JpegError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Throws JpegError (with libjpeg's or the system's message); leaves no temporary file behind.
void WriteJpegPage(const Canvas& page, const std::string& fileName, int quality);

}  // namespace orvanta::tessello
