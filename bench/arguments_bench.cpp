// 10,000 photos given as arguments against a drop of the same 10,000, side
// by side: in each pass the window is emptied and takes the batch both ways,
// the side that goes first changing from pass to pass. The arguments' side
// reads argv as the program does (bytes, before Qt) and takes the files
// through the arguments' intake, which also looks each one up on the disk;
// the drop's side goes through the window's real drag entry and drop. Both
// include the layout and paint work that Qt does once the event loop turns.
// The files are real, empty, in one folder below $TMPDIR.
//
// As real arguments the 10,000 paths are about half a megabyte of argv, well
// below Linux's limit for execve (a quarter of the stack limit, 2 MB by
// default; no single argument may pass 128 kB).

#include "app/controls/file_list_view.h"
#include "app/window/main.h"
#include "bench/paired_passes.h"
#include "core/command_line.h"
#include "core/file_list.h"
#include "core/uri_list.h"
#include "tests/support/temp_dir.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>

#include <benchmark/benchmark.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int photoCount = 10000;

TForm1* form = nullptr;
std::string folder;

void settle()
{
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

std::vector<std::string> photoPaths()
{
    std::vector<std::string> paths;
    paths.reserve(photoCount);
    for (int i = 0; i < photoCount; ++i)
        paths.push_back(folder + "/IMG_" + std::to_string(100000 + i) + ".JPG");
    return paths;
}

// As the system hands them over: argv[0], then "--" and the paths.
std::vector<std::string> argvOf(const std::vector<std::string>& paths)
{
    std::vector<std::string> argv{"quillmark", "--"};
    argv.insert(argv.end(), paths.begin(), paths.end());
    return argv;
}

std::unique_ptr<QMimeData> uriListOf(const std::vector<std::string>& paths)
{
    QByteArray raw;
    for (const auto& path : paths)
        raw += QByteArray::fromStdString(quillmark::fileUrlOf(path)) + "\r\n";
    auto data = std::make_unique<QMimeData>();
    data->setData(QStringLiteral("text/uri-list"), raw);
    return data;
}

void emptyList()
{
    form->ListBox1->changeList([] { form->fileList = quillmark::FileList(); });
    settle();
}

double timeArguments(const std::vector<std::string>& argv, const std::string& workingDir)
{
    emptyList();
    const auto start = Clock::now();
    const quillmark::CommandLine line = quillmark::readCommandLine(argv);
    form->takeArguments(line.operands, workingDir);
    settle();
    return secondsOf(Clock::now() - start);
}

double timeDrop(const QMimeData& data)
{
    emptyList();
    const QPoint at = form->rect().center();
    const Qt::DropActions offered = Qt::CopyAction | Qt::MoveAction;
    QDragEnterEvent enter(at, offered, &data, Qt::LeftButton, Qt::NoModifier);
    QDropEvent drop(at, offered, &data, Qt::LeftButton, Qt::NoModifier);
    const auto start = Clock::now();
    QApplication::sendEvent(form, &enter);
    QApplication::sendEvent(form, &drop);
    settle();
    return secondsOf(Clock::now() - start);
}

void BM_ArgumentsAgainstDrop(benchmark::State& state)
{
    const auto paths = photoPaths();
    const auto argv = argvOf(paths);
    const auto data = uriListOf(paths);
    bool same = true;
    const PairedPasses passes = timePairedPasses(
        state,
        [&](int) {
            const double seconds = timeArguments(argv, folder);
            same = same && form->fileList.count() == photoCount && form->fileList.curDir() == folder + "/";
            return seconds;
        },
        [&](int) {
            const double seconds = timeDrop(*data);
            same = same && form->fileList.count() == photoCount && form->fileList.curDir() == folder + "/";
            return seconds;
        });
    if (!same)
        state.SkipWithError("the arguments or the drop did not list the 10,000 photos");
    state.counters["arguments_ms"] = passes.runSum() * 1e3 / passes.count();
    state.counters["drop_ms"] = passes.bareSum() * 1e3 / passes.count();
    state.counters["ratio_median"] = median(passes.ratios);
    state.counters["ratio_of_sums"] = passes.runSum() / passes.bareSum();
    std::printf("10,000 photos: as arguments %.2f ms, as a drop %.2f ms a pass; arguments/drop %.2f "
                "(median of %d passes), %.2f (of the sums)\n",
                passes.runSum() * 1e3 / passes.count(), passes.bareSum() * 1e3 / passes.count(),
                median(passes.ratios), passes.count(), passes.runSum() / passes.bareSum());
}

BENCHMARK(BM_ArgumentsAgainstDrop)->Iterations(20)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;

    const TempDir photos;
    char resolved[PATH_MAX];
    folder = ::realpath(photos.path().c_str(), resolved) ? resolved : photos.path();
    for (const auto& path : photoPaths())
        std::ofstream{path};

    TForm1 window;
    form = &window;
    window.show();
    settle();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    form = nullptr;
    return 0;
}
