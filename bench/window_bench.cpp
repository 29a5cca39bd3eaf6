// The window's costs at 10,000 and 100,000 entries: a drop, Up, Down and
// Remove with every other entry marked, and a rename run with the list's
// update. Each goes through the window's real event or button, and includes
// the deferred work (layout, paint) that Qt does once control returns to the
// event loop. After the run, each is set against its own 10,000 figure:
// linear work gives a ratio near 10.

#include "app/bitmap_button.h"
#include "app/file_list_view.h"
#include "app/main.h"
#include "app/speed_button.h"
#include "core/file_list.h"
#include "core/file_system.h"

#include <QApplication>
#include <QDialog>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr int smallCount = 10000;
constexpr int largeCount = 100000;

std::string photoPath(int i)
{
    return "/home/ann/Pictures/2026/card/IMG_" + std::to_string(100000 + i) + ".JPG";
}

std::vector<std::string> photoPaths(int n)
{
    std::vector<std::string> paths;
    paths.reserve(n);
    for (int i = 0; i < n; ++i)
        paths.push_back(photoPath(i));
    return paths;
}

// What a file manager puts on the drag: one file URL per line.
std::unique_ptr<QMimeData> uriListOf(int n)
{
    QByteArray raw;
    for (int i = 0; i < n; ++i)
        raw += "file://" + QByteArray::fromStdString(photoPath(i)) + "\r\n";
    auto data = std::make_unique<QMimeData>();
    data->setData(QStringLiteral("text/uri-list"), raw);
    return data;
}

// Renames and syncs succeed at once and touch nothing, so that a rename run
// costs only the run itself and the list's update.
class NoDiskFileSystem : public quillmark::FileSystem {
public:
    std::error_code rename(const std::string&, const std::string&) override { return {}; }
    std::unique_ptr<quillmark::FileReader> openFile(const std::string&) override { return nullptr; }
    std::error_code syncFolder(const std::string&) override { return {}; }
};

TForm1* form = nullptr;
QtMessageHandler previousHandler = nullptr;

// Qt posts layout and paint work for later; a figure that left it out
// would hide the part most likely to grow with the list.
void settle()
{
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

void fillList(int n, int firstMark)
{
    const auto paths = photoPaths(n);
    form->ListBox1->changeList([&] {
        form->fileList = quillmark::FileList();
        form->fileList.addDropped(paths);
    });
    if (firstMark >= 0) {
        for (int i = firstMark; i < n; i += 2)
            form->fileList.setSelected(i, true);
        form->ListBox1->refreshFromMarks();
    }
    settle();
}

void emptyList()
{
    form->ListBox1->changeList([] { form->fileList = quillmark::FileList(); });
    settle();
}

using Clock = std::chrono::steady_clock;

template <class Action>
double secondsOf(Action&& action)
{
    const auto start = Clock::now();
    action();
    settle();
    return std::chrono::duration<double>(Clock::now() - start).count();
}

void checkCount(benchmark::State& state, int expected)
{
    if (form->fileList.count() != expected)
        state.SkipWithError("the list does not hold the expected number of entries");
}

void BM_Drop(benchmark::State& state)
{
    const auto n = static_cast<int>(state.range(0));
    const auto data = uriListOf(n);
    for (auto _ : state) {
        emptyList();
        // Qt hands a drop only to the widget that took the drag's entry, so
        // the entry comes first, as in every real drag.
        const QPoint at = form->rect().center();
        const Qt::DropActions offered = Qt::CopyAction | Qt::MoveAction;
        QDragEnterEvent enter(at, offered, data.get(), Qt::LeftButton, Qt::NoModifier);
        QDropEvent drop(at, offered, data.get(), Qt::LeftButton, Qt::NoModifier);
        state.SetIterationTime(secondsOf([&] {
            QApplication::sendEvent(form, &enter);
            QApplication::sendEvent(form, &drop);
        }));
        if (!enter.isAccepted() || !drop.isAccepted())
            state.SkipWithError("the window refused the drop");
        checkCount(state, n);
    }
}

// Marks on every odd entry: a mark on the first would block the move.
void BM_Up(benchmark::State& state)
{
    const auto n = static_cast<int>(state.range(0));
    for (auto _ : state) {
        fillList(n, 1);
        state.SetIterationTime(secondsOf([] { form->UpBttn->click(); }));
        if (!form->fileList.isSelected(0))
            state.SkipWithError("Up did not move the marked entries");
    }
}

// Marks on every even entry; n is even, so the last entry is free.
void BM_Down(benchmark::State& state)
{
    const auto n = static_cast<int>(state.range(0));
    for (auto _ : state) {
        fillList(n, 0);
        state.SetIterationTime(secondsOf([] { form->DownBttn->click(); }));
        if (!form->fileList.isSelected(n - 1))
            state.SkipWithError("Down did not move the marked entries");
    }
}

void BM_Remove(benchmark::State& state)
{
    const auto n = static_cast<int>(state.range(0));
    for (auto _ : state) {
        fillList(n, 0);
        form->rmBttn->setEnabled(true);
        state.SetIterationTime(secondsOf([] { form->rmBttn->click(); }));
        checkCount(state, n / 2);
    }
}

// Closes the notice that ends a rename run as soon as its event loop runs,
// and keeps its text to check that no rename failed.
class NoticeCloser : public QObject {
public:
    NoticeCloser()
    {
        timer_.setInterval(0);
        connect(&timer_, &QTimer::timeout, this, &NoticeCloser::closeModal);
        timer_.start();
    }
    const QString& text() const { return text_; }

private:
    void closeModal()
    {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        if (auto* box = qobject_cast<QMessageBox*>(dialog))
            text_ = box->text();
        dialog->done(0);
        timer_.stop();
    }

    QTimer timer_;
    QString text_;
};

void BM_Rename(benchmark::State& state)
{
    const auto n = static_cast<int>(state.range(0));
    NoDiskFileSystem fs;
    form->setFileSystem(fs);
    form->prefixEdt->setText(QStringLiteral("card-"));
    form->suffixEdt->setText(QStringLiteral(".jpg"));
    for (auto _ : state) {
        fillList(n, 0);
        NoticeCloser closer;
        state.SetIterationTime(secondsOf([] { form->renameBttn->click(); }));
        if (closer.text() != QStringLiteral("Files renamed ! :-)"))
            state.SkipWithError("the rename run did not end with its notice");
        if (form->fileList.entry(n - 1).rfind("card-", 0) != 0)
            state.SkipWithError("the list does not show the new names");
    }
    emptyList();
}

void sizes(benchmark::internal::Benchmark* b)
{
    b->Arg(smallCount)->Arg(largeCount)->UseManualTime()->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_Drop)->Apply(sizes);
BENCHMARK(BM_Up)->Apply(sizes);
BENCHMARK(BM_Down)->Apply(sizes);
BENCHMARK(BM_Remove)->Apply(sizes);
BENCHMARK(BM_Rename)->Apply(sizes);

// Shows the runs as usual, and keeps each figure for the ratios.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs)
            if (!run.error_occurred && run.run_type == Run::RT_Iteration)
                seconds_[run.run_name.function_name][std::atoi(run.run_name.args.c_str())] =
                    run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
    }

    void printRatios() const
    {
        std::printf("\n%-10s %12s %12s %14s\n", "window", "10k (ms)", "100k (ms)", "100k/10k");
        for (const auto& [name, bySize] : seconds_) {
            const auto small = bySize.find(smallCount);
            const auto large = bySize.find(largeCount);
            if (small == bySize.end() || large == bySize.end())
                continue;
            std::printf("%-10s %12.2f %12.2f %14.1f\n", name.c_str() + 3, small->second * 1e3,
                        large->second * 1e3, large->second / small->second);
        }
        std::printf("(linear in the count gives a ratio near 10)\n");
    }

private:
    std::map<std::string, std::map<int, double>> seconds_;
};

// The offscreen platform warns at every message box it shows; the rename
// runs show one each and would bury the figures.
void quietOffscreenWarnings(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (message.contains(QLatin1String("does not support propagateSizeHints")))
        return;
    previousHandler(type, context, message);
}

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    previousHandler = qInstallMessageHandler(quietOffscreenWarnings);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;

    TForm1 window;
    form = &window;
    window.show();
    settle();

    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatios();
    benchmark::Shutdown();
    form = nullptr;
    return 0;
}
