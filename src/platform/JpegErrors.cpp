#include "platform/JpegErrors.h"

namespace orvanta {
namespace {

[[noreturn]] void JumpOnError(j_common_ptr info) {
    auto* errors = reinterpret_cast<JpegErrorManager*>(info->err);
    info->err->format_message(info, errors->message);
    std::longjmp(errors->jump, 1);
}

// Level -1 is a warning; higher levels are trace messages, which stay quiet.
void FailOnWarning(j_common_ptr info, int level) {
    if (level < 0) JumpOnError(info);
}

}  // namespace

jpeg_error_mgr* JpegErrorManager::Install(Warnings warnings) {
    jpeg_std_error(&base);
    base.error_exit = JumpOnError;
    if (warnings == Warnings::Fail) base.emit_message = FailOnWarning;
    return &base;
}

}  // namespace orvanta
