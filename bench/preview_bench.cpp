// The preview against its floor: a bare libjpeg loop with the same
// settings that reads every scanline of the picture and throws it away.
// The preview has to decode the whole picture too, so its cost beyond
// that loop is what the stretch and the two-stage decoder add. Both run
// side by side, interleaved, on a 24-megapixel baseline 4:2:0 photo and a
// progressive one, made at start. The memory benchmark forks for each
// measurement: a new process starts with its peak resident size at its
// current size, so the growth of the peak belongs to the decoding alone.

#include "core/jpeg_decoder.h"
#include "core/preview.h"
#include "tests/core/jpeg_writer.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include <jpeglib.h>

using namespace quillmark;

namespace {

constexpr int photoWidth = 6000;
constexpr int photoHeight = 4000;

// Sky-like gradients, a few hard-edged shapes and film grain: enough
// detail that the entropy decoder works as hard as on a real photo.
std::vector<unsigned char> photoLikeRgb()
{
    std::vector<unsigned char> rgb(static_cast<std::size_t>(photoWidth) * photoHeight * 3);
    std::vector<double> waveX(photoWidth), waveY(photoHeight);
    for (int x = 0; x < photoWidth; ++x)
        waveX[x] = 40 * std::sin(x * 0.013) + 12 * std::sin(x * 0.21);
    for (int y = 0; y < photoHeight; ++y)
        waveY[y] = 40 * std::cos(y * 0.017) + 12 * std::sin(y * 0.19);
    unsigned seed = 2026;
    unsigned char* p = rgb.data();
    for (int y = 0; y < photoHeight; ++y)
        for (int x = 0; x < photoWidth; ++x) {
            const bool shape = ((x / 173) * 7 + (y / 131) * 3) % 5 == 0;
            const double base = 90 + 0.02 * y + waveX[x] + waveY[y] + (shape ? 50 : 0);
            for (int c = 0; c < 3; ++c) {
                seed = seed * 1664525u + 1013904223u;
                const int grain = static_cast<int>(seed >> 27) - 16;
                const int v = static_cast<int>(base + c * 25 * std::sin((x + y) * 0.002 + c)) + grain;
                *p++ = static_cast<unsigned char>(std::clamp(v, 0, 255));
            }
        }
    return rgb;
}

struct Photos {
    std::string baseline;
    std::string progressive;
};

const Photos& photos()
{
    static const Photos made = [] {
        const Picture picture{photoWidth, photoHeight, 3, photoLikeRgb()};
        // 4:2:0 YCbCr at quality 90, as a camera writes it.
        return Photos{compressJpeg(picture, {.adobeMarker = false}),
                      compressJpeg(picture, {.progressive = true, .adobeMarker = false})};
    }();
    return made;
}

const std::string& photo(int progressive) { return progressive ? photos().progressive : photos().baseline; }

void ignoreWarning(j_common_ptr, int) {}

// The floor: the preview's settings, every scanline read into one row.
void bareScanlineLoop(const std::string& bytes)
{
    jpeg_decompress_struct cinfo{};
    jpeg_error_mgr err{};
    cinfo.err = jpeg_std_error(&err);
    err.emit_message = ignoreWarning;
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    jpeg_read_header(&cinfo, TRUE);
    cinfo.scale_num = cinfo.scale_denom = 1;
    cinfo.dct_method = JDCT_FLOAT;
    cinfo.do_fancy_upsampling = TRUE;
    cinfo.do_block_smoothing = TRUE;
    cinfo.out_color_space = JCS_RGB;
    jpeg_start_decompress(&cinfo);
    JSAMPARRAY row = (*cinfo.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&cinfo), JPOOL_IMAGE,
                                                cinfo.output_width * cinfo.output_components, 1);
    while (cinfo.output_scanline < cinfo.output_height)
        jpeg_read_scanlines(&cinfo, row, 1);
    benchmark::DoNotOptimize(row[0][0]);
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
}

// What a click does once the file's bytes are read.
PreviewBitmap preview(std::string bytes)
{
    const JpegDecoder decoder(std::move(bytes));
    return decoder.decodeFitted(fitSize(decoder.width(), decoder.height()), 24);
}

double secondsOf(const std::function<void()>& work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Each iteration runs the bare loop and the preview back to back, so that
// both see the same machine; the ratio is of the fastest of each.
void BM_PreviewAgainstBareLoop(benchmark::State& state)
{
    const std::string& bytes = photo(static_cast<int>(state.range(0)));
    double bestBare = 1e9, bestPreview = 1e9;
    for (auto _ : state) {
        bestBare = std::min(bestBare, secondsOf([&] { bareScanlineLoop(bytes); }));
        // The window moves the file's bytes into the decoder; copying them
        // is the benchmark's own cost and stays outside the measurement.
        std::string copy = bytes;
        const double previewSeconds = secondsOf([&] { benchmark::DoNotOptimize(preview(std::move(copy))); });
        bestPreview = std::min(bestPreview, previewSeconds);
        state.SetIterationTime(previewSeconds);
    }
    state.SetLabel(state.range(0) ? "progressive 6000x4000" : "baseline 4:2:0 6000x4000");
    state.counters["bare_loop_ms"] = 1000 * bestBare;
    state.counters["preview_ms"] = 1000 * bestPreview;
    state.counters["ratio"] = bestPreview / bestBare;
    std::printf("%s: preview %.1f ms, bare libjpeg loop %.1f ms, ratio %.3f (limit 1.10)\n",
                state.range(0) ? "progressive" : "baseline", 1000 * bestPreview, 1000 * bestBare,
                bestPreview / bestBare);
}
BENCHMARK(BM_PreviewAgainstBareLoop)->Arg(0)->Arg(1)->Iterations(6)->UseManualTime()->Unit(benchmark::kMillisecond);

long statusKilobytes(const char* field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(field, 0) == 0)
            return std::stol(line.substr(std::string(field).size()));
    return -1;
}

// Peak resident growth, in MB, of `work` run in a child process. The
// child gets its own copy of the bytes before the measurement starts, so
// the file's bytes are not counted.
double peakGrowthMb(const std::string& bytes, const std::function<void(std::string)>& work)
{
    int channel[2];
    if (pipe(channel) != 0)
        return -1;
    const pid_t child = fork();
    if (child == 0) {
        std::string copy = bytes;
        const long before = statusKilobytes("VmRSS:");
        work(std::move(copy));
        const long growth = statusKilobytes("VmHWM:") - before;
        const bool sent = write(channel[1], &growth, sizeof growth) == sizeof growth;
        _exit(sent ? 0 : 1);
    }
    close(channel[1]);
    long growth = -1;
    const bool received = read(channel[0], &growth, sizeof growth) == sizeof growth;
    close(channel[0]);
    int status = 0;
    waitpid(child, &status, 0);
    return received ? growth / 1024.0 : -1;
}

void BM_PeakMemory(benchmark::State& state)
{
    const std::string& bytes = photo(static_cast<int>(state.range(0)));
    double previewMb = 0, bareMb = 0;
    for (auto _ : state) {
        previewMb = peakGrowthMb(bytes, [](std::string b) { benchmark::DoNotOptimize(preview(std::move(b))); });
        bareMb = peakGrowthMb(bytes, [](std::string b) { bareScanlineLoop(b); });
    }
    const double fullBitmapMb = 3.0 * photoWidth * photoHeight / (1024 * 1024);
    state.SetLabel(state.range(0) ? "progressive 6000x4000" : "baseline 4:2:0 6000x4000");
    state.counters["preview_peak_MB"] = previewMb;
    state.counters["bare_loop_peak_MB"] = bareMb;
    state.counters["full_bitmap_MB"] = fullBitmapMb;
    state.counters["file_MB"] = bytes.size() / (1024.0 * 1024);
    std::printf("%s: peak memory beyond the file %.1f MB (bare loop %.1f MB), full bitmap %.1f MB, file %.1f MB\n",
                state.range(0) ? "progressive" : "baseline", previewMb, bareMb, fullBitmapMb,
                bytes.size() / (1024.0 * 1024));
}
BENCHMARK(BM_PeakMemory)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
