// The words of a failure are the library's: a decoder that refuses its headers returns a bare -1,
// which errno's table reads as "Operation not permitted"; the reason is in what the decoder
// logged, the same line the ffmpeg command prints for the same file.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "media/FfmpegVideo.h"

namespace orvanta::test {
namespace {

using namespace orvanta::media;

std::string Fixture(const std::string& name) {
    const char* dir = std::getenv("ORVANTA_FIXTURE_DIR");
    return std::string(dir && *dir ? dir : ".") + "/" + name;
}

std::vector<std::uint8_t> ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Ogg's page checksum (CRC-32, polynomial 0x04c11db7, no reflection, computed with the field 0).
std::uint32_t OggCrc(const std::uint8_t* data, std::size_t size) {
    static const std::array<std::uint32_t, 256> table = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t i = 0; i < 256; ++i) {
            std::uint32_t r = i << 24;
            for (int bit = 0; bit < 8; ++bit)
                r = (r & 0x80000000u) ? (r << 1) ^ 0x04c11db7u : r << 1;
            t[i] = r;
        }
        return t;
    }();
    std::uint32_t crc = 0;
    for (std::size_t i = 0; i < size; ++i) crc = (crc << 8) ^ table[((crc >> 24) ^ data[i]) & 0xff];
    return crc;
}

// Sets every page's checksum anew, so that the demuxer takes the pages and the damage reaches
// the decoder.
void ResealPages(std::vector<std::uint8_t>& file) {
    const std::string capture = "OggS";
    for (std::size_t at = 0; at + 27 <= file.size();) {
        if (!std::equal(capture.begin(), capture.end(), file.begin() + static_cast<long>(at))) {
            ++at;
            continue;
        }
        const std::size_t segments = file[at + 26];
        std::size_t length = 27 + segments;
        for (std::size_t s = 0; s < segments && at + 27 + s < file.size(); ++s)
            length += file[at + 27 + s];
        if (at + length > file.size()) break;
        std::fill(file.begin() + static_cast<long>(at + 22),
                  file.begin() + static_cast<long>(at + 26), 0);
        const std::uint32_t crc = OggCrc(file.data() + at, length);
        for (int i = 0; i < 4; ++i)
            file[at + 22 + static_cast<std::size_t>(i)] = (crc >> (8 * i)) & 0xff;
        at += length;
    }
}

// What the ffmpeg command logs when it decodes `path`.
std::string FfmpegLog(const std::string& path) {
    int pipeFds[2];
    if (pipe(pipeFds) != 0) return {};
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(pipeFds[1], 2);
        close(pipeFds[0]);
        close(pipeFds[1]);
        execlp("ffmpeg", "ffmpeg", "-nostdin", "-v", "error", "-i", path.c_str(), "-f", "null", "-",
               static_cast<char*>(nullptr));
        _exit(127);
    }
    close(pipeFds[1]);
    std::string out;
    char buffer[4096];
    for (ssize_t n; (n = read(pipeFds[0], buffer, sizeof buffer)) > 0;)
        out.append(buffer, static_cast<std::size_t>(n));
    close(pipeFds[0]);
    waitpid(pid, nullptr, 0);
    return out;
}

TEST(LibraryErrorText, ATheoraClipWithDamagedSetupHeadersSaysWhatTheDecoderSaid) {
    std::vector<std::uint8_t> clip = ReadFile(Fixture("clip.ogv"));
    const std::vector<std::uint8_t> setup = {0x82, 't', 'h', 'e', 'o', 'r', 'a'};
    const auto header = std::search(clip.begin(), clip.end(), setup.begin(), setup.end());
    ASSERT_NE(header, clip.end()) << "no Theora setup header in the fixture";
    std::fill(header + 7, header + 11, 0xff);  // the Huffman tables' first bits
    ResealPages(clip);
    const std::string path = ::testing::TempDir() + "damaged-setup.ogv";
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(clip.data()),
               static_cast<std::streamsize>(clip.size()));

    const std::string oracle = FfmpegLog(path);
    ASSERT_NE(oracle.find("[theora"), std::string::npos) << oracle;

    FormatHandle format = OpenClip(path);
    try {
        OpenBestVideo(format.get(), DecoderSettings{});
        FAIL() << "the damaged headers were taken";
    } catch (const VideoError& e) {
        EXPECT_EQ(e.step(), Step::OpenCodec);
        const std::string what = e.what();
        EXPECT_EQ(what.find("Operation not permitted"), std::string::npos) << what;
        const std::string prefix = "cannot open the theora decoder: ";
        ASSERT_EQ(what.rfind(prefix, 0), 0u) << what;
        const std::string words = what.substr(prefix.size());
        EXPECT_FALSE(words.empty());
        // The decoder's own line, as the ffmpeg command prints it ("huffman tree overflow").
        EXPECT_NE(oracle.find("] " + words), std::string::npos) << what << "\n" << oracle;
        EXPECT_EQ(AvErrorText(e.code()), words);
    }
    std::remove(path.c_str());
}

// A code that names its cause keeps av_strerror's words, whatever was logged before; the
// logged line of an earlier step is not the reason of a later one.
TEST(LibraryErrorText, CodesThatNameTheirCauseKeepTheirWordsAndOldLinesAreForgotten) {
    av_log(nullptr, AV_LOG_ERROR, "an earlier step's complaint\n");
    EXPECT_EQ(LastLibraryMessage(), "an earlier step's complaint");
    EXPECT_EQ(AvErrorText(AVERROR(EPERM)), "an earlier step's complaint");
    EXPECT_EQ(AvErrorText(AVERROR_INVALIDDATA), "Invalid data found when processing input");
    ForgetLibraryMessage();
    EXPECT_EQ(AvErrorText(AVERROR(EPERM)), "the library gave no reason (error -1)");
    EXPECT_THROW(OpenClip(Fixture("no such clip.ogv")), VideoError);
    try {
        OpenClip(Fixture("no such clip.ogv"));
    } catch (const VideoError& e) {
        EXPECT_STREQ(e.what(), "cannot open: No such file or directory");
    }
}

}  // namespace
}  // namespace orvanta::test
