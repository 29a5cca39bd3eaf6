// The preview against its floor: a bare libjpeg decode of the same file
// through jpeg_stdio_src with the same settings, reading every scanline and
// throwing it away. The preview has to decode the whole picture too, so its
// cost beyond that loop is what the file layer, the streaming source and the
// stretch add. Both run side by side, interleaved, on a 24-megapixel
// baseline 4:2:0 photo and a progressive one, written to disk at start.
// Every run is made in a child process of its own, so that each starts
// from the same heap; and a new process starts with its peak resident size
// at its current size, so the growth of the peak belongs to the decoding
// alone. Last, a 2 GB file that is not a JPEG (a
// video in a camera folder): it must be refused after its first bytes.

#include "core/file_system.h"
#include "core/jpeg_decoder.h"
#include "core/preview.h"
#include "tests/support/jpeg_writer.h"
#include "tests/support/process_memory.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <malloc.h>
#include <functional>
#include <string>
#include <sys/mman.h>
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
    std::string folder;
    std::string baseline;
    std::string progressive;
    std::string video;
    std::string small;
};

std::string writeFile(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return path;
}

const Photos& photos()
{
    static const Photos made = [] {
        char pattern[] = "/tmp/quillmark-bench-XXXXXX";
        const std::string folder = std::string(mkdtemp(pattern)) + "/";
        const Picture picture{photoWidth, photoHeight, 3, photoLikeRgb()};
        // 4:2:0 YCbCr at quality 90, as a camera writes it.
        Photos files{folder, writeFile(folder + "baseline.jpg", compressJpeg(picture, {.adobeMarker = false})),
                     writeFile(folder + "progressive.jpg",
                               compressJpeg(picture, {.progressive = true, .adobeMarker = false})),
                     writeFile(folder + "video.jpg", std::string("\0\0\0\x18" "ftypmp42", 12)),
                     writeFile(folder + "small.jpg",
                               compressJpeg({64, 48, 3, std::vector<unsigned char>(64 * 48 * 3, 99)}, {}))};
        std::filesystem::resize_file(files.video, std::uintmax_t{2} << 30);  // sparse
        return files;
    }();
    return made;
}

void removePhotos() { std::filesystem::remove_all(photos().folder); }

const std::string& photo(int progressive) { return progressive ? photos().progressive : photos().baseline; }

void ignoreWarning(j_common_ptr, int) {}

// The floor: the preview's settings, every scanline read into one row.
// Returns libjpeg's error code, or 0.
int bareStdioDecode(const std::string& path)
{
    struct Failure {
        jpeg_error_mgr pub;
        jmp_buf escape;
    };
    jpeg_decompress_struct cinfo{};
    Failure err{};
    cinfo.err = jpeg_std_error(&err.pub);
    err.pub.emit_message = ignoreWarning;
    err.pub.error_exit = [](j_common_ptr c) { longjmp(reinterpret_cast<Failure*>(c->err)->escape, 1); };
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return -1;
    if (setjmp(err.escape)) {
        jpeg_destroy_decompress(&cinfo);
        std::fclose(file);
        return err.pub.msg_code;
    }
    jpeg_create_decompress(&cinfo);
    jpeg_stdio_src(&cinfo, file);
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
    std::fclose(file);
    return 0;
}

// What a click does: open the file, read its header, fit, decode.
PreviewBitmap preview(const std::string& path)
{
    PosixFileSystem fs;
    JpegDecoder decoder(fs.openFile(path));
    return decoder.decodeFitted(fitSize(decoder.width(), decoder.height()), 24);
}

// The preview's error code for a file it refuses, or 0.
int previewError(const std::string& path)
{
    try {
        benchmark::DoNotOptimize(preview(path));
    } catch (const JpegError& e) {
        return e.code();
    }
    return 0;
}

double secondsOf(const std::function<void()>& work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// What `measure` gives when run in a child process, or -1.
double measuredInChild(const std::function<double()>& measure)
{
    int channel[2];
    if (pipe(channel) != 0)
        return -1;
    const pid_t child = fork();
    if (child == 0) {
        const double value = measure();
        const bool sent = write(channel[1], &value, sizeof value) == sizeof value;
        _exit(sent ? 0 : 1);
    }
    close(channel[1]);
    double value = -1;
    const bool received = read(channel[0], &value, sizeof value) == sizeof value;
    close(channel[0]);
    int status = 0;
    waitpid(child, &status, 0);
    return received ? value : -1;
}

// Each run starts from the same heap, that of the benchmark before it: run
// in one process, the one that runs second would find the heap as the first
// left it, which favours one or the other. A child would put its large
// buffers at the same addresses every time, and some addresses suit the
// cache worse than others; so run k first shifts its mappings by k pages,
// and both sides are timed over the same set of layouts.
double secondsInChild(const std::function<void()>& work, int run)
{
    return measuredInChild([&] {
        const std::size_t shift = static_cast<std::size_t>(run % 16 + 1) * 4096;
        benchmark::DoNotOptimize(mmap(nullptr, shift, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
        benchmark::DoNotOptimize(std::malloc(shift / 2));
        return secondsOf(work);
    });
}

// Each iteration runs the bare decode and the preview back to back, so that
// both see the same machine; the ratio is of the fastest of each.
void BM_PreviewAgainstBareDecode(benchmark::State& state)
{
    const std::string& path = photo(static_cast<int>(state.range(0)));
    double bestBare = 1e9, bestPreview = 1e9;
    int run = 0;
    for (auto _ : state) {
        bestBare = std::min(bestBare, secondsInChild([&] { benchmark::DoNotOptimize(bareStdioDecode(path)); }, run));
        const double previewSeconds = secondsInChild([&] { benchmark::DoNotOptimize(preview(path)); }, run);
        ++run;
        bestPreview = std::min(bestPreview, previewSeconds);
        state.SetIterationTime(previewSeconds);
    }
    state.SetLabel(state.range(0) ? "progressive 6000x4000" : "baseline 4:2:0 6000x4000");
    state.counters["bare_decode_ms"] = 1000 * bestBare;
    state.counters["preview_ms"] = 1000 * bestPreview;
    state.counters["ratio"] = bestPreview / bestBare;
    std::printf("%s from disk: preview %.1f ms, bare libjpeg stdio decode %.1f ms, ratio %.3f (limit 1.05)\n",
                state.range(0) ? "progressive" : "baseline", 1000 * bestPreview, 1000 * bestBare,
                bestPreview / bestBare);
}
BENCHMARK(BM_PreviewAgainstBareDecode)->Arg(0)->Arg(1)->Iterations(16)->UseManualTime()->Unit(benchmark::kMillisecond);

// A forked child maps in the pages of code and libraries it touches as it
// first touches them, which the peak would count as the work's memory. So
// the child first runs both decoders on a small picture and a non-JPEG,
// gives the freed heap back, and only then starts the peak afresh.
void warmUp()
{
    benchmark::DoNotOptimize(preview(photos().small));
    benchmark::DoNotOptimize(bareStdioDecode(photos().small));
    benchmark::DoNotOptimize(previewError(photos().video));
    benchmark::DoNotOptimize(bareStdioDecode(photos().video));
    malloc_trim(0);
    std::ofstream("/proc/self/clear_refs") << "5";  // resets the peak resident size
}

// Peak resident growth, in MB, of `work` run in a child process.
double peakGrowthMb(const std::function<void()>& work)
{
    return measuredInChild([&] {
        warmUp();
        const long before = residentKilobytes();
        work();
        return (peakResidentKilobytes() - before) / 1024.0;
    });
}

void BM_PeakMemory(benchmark::State& state)
{
    const std::string& path = photo(static_cast<int>(state.range(0)));
    double previewMb = 0, bareMb = 0;
    for (auto _ : state) {
        previewMb = peakGrowthMb([&] { benchmark::DoNotOptimize(preview(path)); });
        bareMb = peakGrowthMb([&] { benchmark::DoNotOptimize(bareStdioDecode(path)); });
    }
    const double fullBitmapMb = 3.0 * photoWidth * photoHeight / (1024 * 1024);
    const double fileMb = static_cast<double>(std::filesystem::file_size(path)) / (1024 * 1024);
    state.SetLabel(state.range(0) ? "progressive 6000x4000" : "baseline 4:2:0 6000x4000");
    state.counters["preview_peak_MB"] = previewMb;
    state.counters["bare_decode_peak_MB"] = bareMb;
    state.counters["full_bitmap_MB"] = fullBitmapMb;
    state.counters["file_MB"] = fileMb;
    std::printf("%s: peak memory growth %.1f MB, bare libjpeg stdio decode %.1f MB (%+.1f MB; limit +2 MB for "
                "baseline), full bitmap %.1f MB, file %.1f MB\n",
                state.range(0) ? "progressive" : "baseline", previewMb, bareMb, previewMb - bareMb, fullBitmapMb,
                fileMb);
}
BENCHMARK(BM_PeakMemory)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);

// A 2 GB file that is not a JPEG: refused after its first bytes, in time
// and memory that do not grow with the file.
void BM_TwoGigabytesThatAreNoJpeg(benchmark::State& state)
{
    const std::string& path = photos().video;
    double bestPreview = 1e9, bestBare = 1e9;
    int previewCode = 0, bareCode = 0;
    for (auto _ : state) {
        const double previewSeconds = secondsOf([&] { previewCode = previewError(path); });
        bestPreview = std::min(bestPreview, previewSeconds);
        bestBare = std::min(bestBare, secondsOf([&] { bareCode = bareStdioDecode(path); }));
        state.SetIterationTime(previewSeconds);
    }
    const double previewMb = peakGrowthMb([&] { benchmark::DoNotOptimize(previewError(path)); });
    const double bareMb = peakGrowthMb([&] { benchmark::DoNotOptimize(bareStdioDecode(path)); });
    state.counters["preview_ms"] = 1000 * bestPreview;
    state.counters["preview_peak_MB"] = previewMb;
    std::printf("2 GB non-JPEG: preview JpegError %d in %.3f ms (limit 10 ms), peak memory growth %.2f MB "
                "(limit 1 MB); bare libjpeg stdio decode error %d in %.3f ms, %.2f MB\n",
                previewCode, 1000 * bestPreview, previewMb, bareCode, 1000 * bestBare, bareMb);
}
BENCHMARK(BM_TwoGigabytesThatAreNoJpeg)->Iterations(20)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    photos();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    removePhotos();
    return 0;
}
