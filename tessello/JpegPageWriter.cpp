#include "JpegPageWriter.h"

#include <cstdlib>
#include <memory>
#include <string_view>

#include "platform/AtomicFile.h"
#include "platform/JpegErrors.h"

namespace orvanta::tessello {
namespace {

struct CompressorCloser {
    void operator()(jpeg_compress_struct* c) const { jpeg_destroy_compress(c); }
};

// libjpeg allocates the encoded bytes with malloc and leaves them to the caller.
struct MemoryFree {
    void operator()(unsigned char* bytes) const { std::free(bytes); }
};

// Kept apart from anything with a destructor: a libjpeg error jumps back here.
bool Compress(jpeg_compress_struct* info, JpegErrorManager* errors, const Canvas& page,
              unsigned char** bytes, unsigned long* size, int quality) {
    if (setjmp(errors->jump)) return false;
    jpeg_mem_dest(info, bytes, size);
    info->image_width = static_cast<JDIMENSION>(page.width());
    info->image_height = static_cast<JDIMENSION>(page.height());
    info->input_components = 3;
    info->in_color_space = JCS_RGB;
    jpeg_set_defaults(info);
    jpeg_set_quality(info, quality, TRUE);
    // Full-resolution colour: thin coloured borders and the small time labels stay crisp.
    for (int c = 0; c < info->num_components; ++c) {
        info->comp_info[c].h_samp_factor = 1;
        info->comp_info[c].v_samp_factor = 1;
    }
    jpeg_start_compress(info, TRUE);
    while (info->next_scanline < info->image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(page.row(static_cast<int>(info->next_scanline)));
        jpeg_write_scanlines(info, &row, 1);
    }
    jpeg_finish_compress(info);
    return true;
}

}  // namespace

void WriteJpegPage(const Canvas& page, const std::string& fileName, int quality) {
    JpegErrorManager errors;
    jpeg_compress_struct info{};
    info.err = errors.Install();
    jpeg_create_compress(&info);
    std::unique_ptr<jpeg_compress_struct, CompressorCloser> compressor(&info);
    // The page is encoded in memory and then written as a whole, so that a page file is either
    // complete or not there.
    unsigned char* bytes = nullptr;
    unsigned long size = 0;
    const bool encoded = Compress(&info, &errors, page, &bytes, &size, quality);
    const std::unique_ptr<unsigned char, MemoryFree> encodedBytes(bytes);
    if (!encoded) throw JpegError("cannot encode \"" + fileName + "\": " + errors.message);
    try {
        WriteFileAtomically(fileName, std::string_view(reinterpret_cast<const char*>(bytes), size));
    } catch (const AtomicFileError& e) {
        throw JpegError(e.what());
    }
}

}  // namespace orvanta::tessello
