#include "JpegPageWriter.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>

extern "C" {
#include <jpeglib.h>
}

namespace orvanta::tessello {
namespace {

struct ErrorManager {
    jpeg_error_mgr base;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

void JumpOnError(j_common_ptr info) {
    auto* errors = reinterpret_cast<ErrorManager*>(info->err);
    info->err->format_message(info, errors->message);
    std::longjmp(errors->jump, 1);
}

struct CompressorCloser {
    void operator()(jpeg_compress_struct* c) const { jpeg_destroy_compress(c); }
};

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

// The temporary file: removed unless it was renamed into place.
class TemporaryFile {
  public:
    explicit TemporaryFile(const std::string& finalName) : name_(finalName + ".part-XXXXXX") {
        const int fd = mkstemp(name_.data());
        if (fd < 0)
            throw JpegError("cannot create a file beside \"" + finalName +
                            "\": " + std::strerror(errno));
        // mkstemp makes the file private; a page is an ordinary file, readable as the umask allows.
        const mode_t mask = umask(0);
        umask(mask);
        fchmod(fd, 0666 & ~mask);
        file_.reset(fdopen(fd, "wb"));
        if (!file_) {
            ::close(fd);
            unlink(name_.c_str());
            throw JpegError("cannot write \"" + name_ + "\": " + std::strerror(errno));
        }
    }
    ~TemporaryFile() {
        file_.reset();
        if (!renamed_) unlink(name_.c_str());
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    std::FILE* file() { return file_.get(); }
    void CloseAndRename(const std::string& finalName) {
        const bool flushed = std::fflush(file_.get()) == 0;
        const bool closed = std::fclose(file_.release()) == 0;
        if (!flushed || !closed)
            throw JpegError("cannot write \"" + name_ + "\": " + std::strerror(errno));
        if (std::rename(name_.c_str(), finalName.c_str()) != 0)
            throw JpegError("cannot rename \"" + name_ + "\" to \"" + finalName +
                            "\": " + std::strerror(errno));
        renamed_ = true;
    }

  private:
    std::string name_;
    std::unique_ptr<std::FILE, FileCloser> file_;
    bool renamed_ = false;
};

// Kept apart from anything with a destructor: a libjpeg error jumps back here.
bool Compress(jpeg_compress_struct* info, ErrorManager* errors, const Canvas& page, std::FILE* out,
              int quality) {
    if (setjmp(errors->jump)) return false;
    jpeg_stdio_dest(info, out);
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
    TemporaryFile temporary(fileName);
    ErrorManager errors{};
    jpeg_compress_struct info{};
    info.err = jpeg_std_error(&errors.base);
    errors.base.error_exit = JumpOnError;
    jpeg_create_compress(&info);
    std::unique_ptr<jpeg_compress_struct, CompressorCloser> compressor(&info);
    if (!Compress(&info, &errors, page, temporary.file(), quality))
        throw JpegError("cannot encode \"" + fileName + "\": " + errors.message);
    temporary.CloseAndRename(fileName);
}

}  // namespace orvanta::tessello
