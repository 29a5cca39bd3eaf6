// The window's costs at 10,000 and 100,000 entries: a drop, Up, Down and
// Remove with every other entry marked, and a rename run with the list's
// update. Each goes through the window's real event or button, and includes
// the deferred work (layout, paint) that Qt does once control returns to the
// event loop.
//
// Each is timed against its floor, in the same iteration and in turns: a
// bare QListView over a minimal model of the same strings, with the same
// marks, making the same change as Qt alone would, through a model reset
// (cheaper than the row signals for changes this size) and one selection of
// the marks. After the run, the table sets each against its floor and
// against its own 10,000 figure: linear work gives a ratio near 10.

#include "app/controls/bitmap_button.h"
#include "app/controls/file_list_view.h"
#include "app/controls/speed_button.h"
#include "app/window/main.h"
#include "bench/paired_passes.h"
#include "core/file_list.h"
#include "core/file_system.h"
#include "core/sequence_rename.h"
#include "tests/support/drop_events.h"

#include <QAbstractListModel>
#include <QApplication>
#include <QDialog>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QItemSelection>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QUrl>

#include <benchmark/benchmark.h>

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

const std::string photoFolder = "/home/ann/Pictures/2026/card/";

std::string photoName(int i)
{
    return "IMG_" + std::to_string(100000 + i) + ".JPG";
}

std::vector<std::string> photoPaths(int n)
{
    std::vector<std::string> paths;
    paths.reserve(n);
    for (int i = 0; i < n; ++i)
        paths.push_back(photoFolder + photoName(i));
    return paths;
}

// What a file manager puts on the drag, one file URL per line, byte for
// byte as the platform hands it over. QMimeData's own store would pass the
// list through QUrl and back on every read, which no drag from another
// program does.
std::unique_ptr<QMimeData> uriListOf(int n)
{
    QByteArray raw;
    for (const std::string& path : photoPaths(n))
        raw += "file://" + QByteArray::fromStdString(path) + "\r\n";
    return std::make_unique<RawUriList>(raw);
}

// Renames and syncs succeed at once and touch nothing, so that a rename run
// costs only the run itself and the list's update.
class NoDiskFileSystem : public quillmark::FileSystem {
public:
    std::error_code rename(const std::string&, const std::string&) override { return {}; }
    std::unique_ptr<quillmark::FileReader> openFile(const std::string&) override { return nullptr; }
    std::error_code syncFolder(const std::string&) override { return {}; }
    // No inodes: every name leads to one and the same file.
    std::error_code identify(const std::string&, quillmark::FileIdentity& identity) override
    {
        identity = {};
        return {};
    }
};

const QString renamePrefix = QStringLiteral("card-");
const QString renameSuffix = QStringLiteral(".jpg");

TForm1* form = nullptr;
QtMessageHandler previousHandler = nullptr;

// Qt posts layout and paint work for later; a figure that left it out
// would hide the part most likely to grow with the list. The platform asks
// for a paint some milliseconds after the change, so a quick change would
// leave its paint to whatever comes next: the windows paint what they hold
// dirty now, no more.
void settle()
{
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (!window->isVisible())
            continue;
        QEvent paintNow(QEvent::UpdateRequest);
        QCoreApplication::sendEvent(window, &paintNow);
    }
}

template <class Action>
double timed(Action&& action)
{
    const auto start = Clock::now();
    action();
    settle();
    return secondsOf(Clock::now() - start);
}

// Marks on every other entry from `firstMark` on; none when it is -1.
std::vector<bool> alternateMarks(int n, int firstMark)
{
    std::vector<bool> marks(n, false);
    for (int i = firstMark; firstMark >= 0 && i < n; i += 2)
        marks[i] = true;
    return marks;
}

// The floor's list: the names as QStrings and nothing else, answering rows
// as high as the window's so that the same rows are painted.
class BareModel : public QAbstractListModel {
public:
    int rowCount(const QModelIndex& parent = {}) const override
    {
        return parent.isValid() ? 0 : static_cast<int>(names_.size());
    }

    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid())
            return {};
        if (role == Qt::DisplayRole)
            return names_.at(index.row());
        if (role == Qt::SizeHintRole)
            return QSize(0, form->ListBox1->itemHeight());
        return {};
    }

    template <class Change>
    void reset(Change&& change)
    {
        beginResetModel();
        change(names_);
        endResetModel();
    }

    const QStringList& names() const { return names_; }

private:
    QStringList names_;
};

// Qt measures every range of a selection that changes, to repaint just
// those rows; the window's list repaints its whole screen instead when the
// ranges outnumber its rows. This view always does, for a floor that
// repaints as the window does.
class ScreenRepaintingView : public QListView {
protected:
    QRegion visualRegionForSelection(const QItemSelection&) const override { return viewport()->rect(); }
};

// A bare Qt list the size of the window's, in its font, beside it.
class BareList {
public:
    explicit BareList(std::unique_ptr<QListView> view = std::make_unique<QListView>()) : view_(std::move(view))
    {
        view_->setSelectionMode(QAbstractItemView::ExtendedSelection);
        view_->setUniformItemSizes(true);
        view_->setFont(form->ListBox1->font());
        view_->setModel(&model_);
        view_->resize(form->ListBox1->size());
        view_->show();
    }

    void fill(int n, int firstMark)
    {
        model_.reset([n](QStringList& names) {
            names.clear();
            for (int i = 0; i < n; ++i)
                names.append(QString::fromStdString(photoName(i)));
        });
        marks_ = alternateMarks(n, firstMark);
        showMarks();
        settle();
    }

    void empty()
    {
        fill(0, -1);
    }

    // Qt's own reading of the list, then the names behind the last '/'.
    void drop(const QMimeData& data)
    {
        QStringList dropped;
        for (const QUrl& url : data.urls()) {
            const QString path = url.toLocalFile();
            dropped.append(path.mid(path.lastIndexOf(QLatin1Char('/')) + 1));
        }
        model_.reset([&](QStringList& names) { names = std::move(dropped); });
        marks_.assign(names().size(), false);
    }

    // The marked entries one place up (-1) or down (+1), each with its mark,
    // as the window's buttons do; the marks then shown as one selection.
    void move(int step)
    {
        model_.reset([&](QStringList& names) {
            const int n = static_cast<int>(names.size());
            for (int k = 0; k < n; ++k) {
                const int i = step < 0 ? k : n - 1 - k;
                if (!marks_[i])
                    continue;
                names.swapItemsAt(i, i + step);
                marks_[i] = false;
                marks_[i + step] = true;
            }
        });
        showMarks();
    }

    void removeMarked()
    {
        model_.reset([&](QStringList& names) {
            QStringList kept;
            kept.reserve(names.size());
            for (int i = 0; i < names.size(); ++i)
                if (!marks_[i])
                    kept.append(names.at(i));
            names = std::move(kept);
        });
        marks_.assign(names().size(), false);
    }

    // The new names in place of the old, every mark cleared.
    void showRenamed(const quillmark::FileList& list)
    {
        model_.reset([&](QStringList& names) {
            for (int i = 0; i < list.count(); ++i)
                names[i] = QString::fromStdString(list.entry(i));
        });
        marks_.assign(marks_.size(), false);
    }

    int count() const { return static_cast<int>(names().size()); }
    bool isMarked(int i) const { return view_->selectionModel()->isSelected(model_.index(i)); }

private:
    const QStringList& names() const { return model_.names(); }

    // One range per run of marks, as a program with many marks must.
    void showMarks()
    {
        QItemSelection selection;
        const int n = static_cast<int>(marks_.size());
        for (int i = 0; i < n; ++i) {
            if (!marks_[i])
                continue;
            int last = i;
            while (last + 1 < n && marks_[last + 1])
                ++last;
            selection.append(QItemSelectionRange(model_.index(i), model_.index(last)));
            i = last;
        }
        view_->selectionModel()->select(selection, QItemSelectionModel::Select);
    }

    BareModel model_;
    std::unique_ptr<QListView> view_;
    std::vector<bool> marks_;
};

BareList* bare = nullptr;
BareList* bareRepaintingItsScreen = nullptr;

void fillList(int n, int firstMark)
{
    const auto paths = photoPaths(n);
    form->ListBox1->changeList([&] {
        form->fileList = quillmark::FileList();
        form->fileList.addDropped(paths);
    });
    if (firstMark >= 0) {
        const std::vector<bool> marks = alternateMarks(n, firstMark);
        for (int i = 0; i < n; ++i)
            form->fileList.setSelected(i, marks[i]);
        form->ListBox1->refreshFromMarks();
    }
    settle();
}

void emptyList()
{
    form->ListBox1->changeList([] { form->fileList = quillmark::FileList(); });
    settle();
}

void checkCount(benchmark::State& state, int actual, int expected)
{
    if (actual != expected)
        state.SkipWithError("a list does not hold the expected number of entries");
}

// The window's figure is the benchmark's time; the floor's and the ratios
// are its counters.
void setFloorCounters(benchmark::State& state, const PairedPasses& passes)
{
    state.counters["floor_ms"] = passes.bareSum() * 1e3 / passes.count();
    state.counters["ratio_median"] = median(passes.ratios);
    state.counters["ratio_of_sums"] = passes.runSum() / passes.bareSum();
}

template <class Window, class Floor>
void timeAgainstFloor(benchmark::State& state, Window window, Floor floor)
{
    const PairedPasses passes = timePairedPasses(
        state,
        [&](int) {
            const double seconds = window();
            state.SetIterationTime(seconds);
            return seconds;
        },
        [&](int) { return floor(); });
    setFloorCounters(state, passes);
}

void BM_Drop(benchmark::State& state)
{
    const auto n = static_cast<int>(state.range(0));
    const auto data = uriListOf(n);
    const auto window = [&] {
        emptyList();
        // Qt hands a drop only to the widget that took the drag's entry, so
        // the entry comes first, as in every real drag.
        const QPoint at = form->rect().center();
        const Qt::DropActions offered = Qt::CopyAction | Qt::MoveAction;
        QDragEnterEvent enter(at, offered, data.get(), Qt::LeftButton, Qt::NoModifier);
        QDropEvent drop(at, offered, data.get(), Qt::LeftButton, Qt::NoModifier);
        const double seconds = timed([&] {
            QApplication::sendEvent(form, &enter);
            QApplication::sendEvent(form, &drop);
        });
        if (!enter.isAccepted() || !drop.isAccepted())
            state.SkipWithError("the window refused the drop");
        checkCount(state, form->fileList.count(), n);
        return seconds;
    };
    const auto floor = [&] {
        bare->empty();
        const double seconds = timed([&] { bare->drop(*data); });
        checkCount(state, bare->count(), n);
        return seconds;
    };
    timeAgainstFloor(state, window, floor);
}

// Marks on every odd entry: a mark on the first would block the move.
void timeUp(benchmark::State& state, BareList& floorList)
{
    const auto n = static_cast<int>(state.range(0));
    const auto window = [&] {
        fillList(n, 1);
        const double seconds = timed([] { form->UpBttn->click(); });
        if (!form->fileList.isSelected(0))
            state.SkipWithError("Up did not move the marked entries");
        return seconds;
    };
    const auto floor = [&] {
        floorList.fill(n, 1);
        const double seconds = timed([&] { floorList.move(-1); });
        if (!floorList.isMarked(0))
            state.SkipWithError("the floor did not move the marked entries");
        return seconds;
    };
    timeAgainstFloor(state, window, floor);
}

// Marks on every even entry; n is even, so the last entry is free.
void timeDown(benchmark::State& state, BareList& floorList)
{
    const auto n = static_cast<int>(state.range(0));
    const auto window = [&] {
        fillList(n, 0);
        const double seconds = timed([] { form->DownBttn->click(); });
        if (!form->fileList.isSelected(n - 1))
            state.SkipWithError("Down did not move the marked entries");
        return seconds;
    };
    const auto floor = [&] {
        floorList.fill(n, 0);
        const double seconds = timed([&] { floorList.move(+1); });
        if (!floorList.isMarked(n - 1))
            state.SkipWithError("the floor did not move the marked entries");
        return seconds;
    };
    timeAgainstFloor(state, window, floor);
}

void BM_Up(benchmark::State& state) { timeUp(state, *bare); }
void BM_Down(benchmark::State& state) { timeDown(state, *bare); }
void BM_UpScreenRepaint(benchmark::State& state) { timeUp(state, *bareRepaintingItsScreen); }
void BM_DownScreenRepaint(benchmark::State& state) { timeDown(state, *bareRepaintingItsScreen); }

void BM_Remove(benchmark::State& state)
{
    const auto n = static_cast<int>(state.range(0));
    const auto window = [&] {
        fillList(n, 0);
        form->rmBttn->setEnabled(true);
        const double seconds = timed([] { form->rmBttn->click(); });
        checkCount(state, form->fileList.count(), n / 2);
        return seconds;
    };
    const auto floor = [&] {
        bare->fill(n, 0);
        const double seconds = timed([] { bare->removeMarked(); });
        checkCount(state, bare->count(), n / 2);
        return seconds;
    };
    timeAgainstFloor(state, window, floor);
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

// The floor of a run is the same run by the core alone, without a window,
// then a reset with the new names, then the same notice as a bare box: the
// window's own part is what it adds. The reset alone is given beside.
void BM_Rename(benchmark::State& state)
{
    const auto n = static_cast<int>(state.range(0));
    NoDiskFileSystem fs;
    form->setFileSystem(fs);
    form->prefixEdt->setText(renamePrefix);
    form->suffixEdt->setText(renameSuffix);
    double resetSeconds = 0;
    const auto window = [&] {
        fillList(n, 0);
        NoticeCloser closer;
        const double seconds = timed([] { form->renameBttn->click(); });
        if (closer.text() != QStringLiteral("Files renamed ! :-)"))
            state.SkipWithError("the rename run did not end with its notice");
        if (form->fileList.entry(n - 1).rfind("card-", 0) != 0)
            state.SkipWithError("the list does not show the new names");
        return seconds;
    };
    const auto floor = [&] {
        bare->fill(n, 0);
        quillmark::FileList list;
        list.addDropped(photoPaths(n));
        const std::vector<bool> marks = alternateMarks(n, 0);
        for (int i = 0; i < n; ++i)
            list.setSelected(i, marks[i]);
        const double run = timed([&] {
            quillmark::renameAll(list, renamePrefix.toStdString(), renameSuffix.toStdString(), fs);
        });
        const double reset = timed([&] { bare->showRenamed(list); });
        if (bare->isMarked(0))
            state.SkipWithError("the floor kept a mark");
        resetSeconds += reset;
        NoticeCloser closer;
        const double notice = timed([] {
            QMessageBox box(QMessageBox::NoIcon, QStringLiteral("Quillmark"), QStringLiteral("Files renamed ! :-)"),
                            QMessageBox::Ok, form);
            box.exec();
        });
        return run + reset + notice;
    };
    timeAgainstFloor(state, window, floor);
    state.counters["floor_reset_ms"] = resetSeconds * 1e3 / static_cast<double>(state.iterations());
    emptyList();
}

void sizes(benchmark::internal::Benchmark* b)
{
    b->Arg(smallCount)->Arg(largeCount)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);
}

BENCHMARK(BM_Drop)->Apply(sizes);
BENCHMARK(BM_Up)->Apply(sizes);
BENCHMARK(BM_Down)->Apply(sizes);
BENCHMARK(BM_Remove)->Apply(sizes);
BENCHMARK(BM_Rename)->Apply(sizes);
BENCHMARK(BM_UpScreenRepaint)->Apply(sizes);
BENCHMARK(BM_DownScreenRepaint)->Apply(sizes);

// Shows the runs as usual, and keeps each figure for the table.
class FloorReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.error_occurred || run.run_type != Run::RT_Iteration)
                continue;
            Figures& figures = figures_[run.run_name.function_name][std::atoi(run.run_name.args.c_str())];
            figures.window = run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
            figures.floor = counter(run, "floor_ms") / 1e3;
            figures.ratio = counter(run, "ratio_median");
        }
    }

    void printTable() const
    {
        std::printf("\n%-8s | %-29s | %-29s | %s\n", "", "10,000 entries", "100,000 entries", "window");
        std::printf("%-8s | %9s %9s %9s | %9s %9s %9s | %8s\n", "", "window", "floor", "ratio", "window",
                    "floor", "ratio", "100k/10k");
        for (const auto& [name, bySize] : figures_) {
            const auto small = bySize.find(smallCount);
            const auto large = bySize.find(largeCount);
            if (small == bySize.end() || large == bySize.end())
                continue;
            std::printf("%-8s | %6.2f ms %6.2f ms %9.2f | %6.1f ms %6.1f ms %9.2f | %8.1f\n", name.c_str() + 3,
                        small->second.window * 1e3, small->second.floor * 1e3, small->second.ratio,
                        large->second.window * 1e3, large->second.floor * 1e3, large->second.ratio,
                        large->second.window / small->second.window);
        }
        std::printf("(ratio: the median of the passes' window/floor; linear in the count gives 100k/10k near 10)\n");
        std::printf("(...ScreenRepaint: against a floor whose view repaints its screen for a change of the\n"
                    " selection, as the window's does for many ranges, instead of measuring every range)\n");
    }

private:
    struct Figures {
        double window = 0, floor = 0, ratio = 0;
    };

    static double counter(const Run& run, const char* name)
    {
        const auto found = run.counters.find(name);
        return found == run.counters.end() ? 0 : found->second.value;
    }

    std::map<std::string, std::map<int, Figures>> figures_;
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
    BareList floor;
    bare = &floor;
    BareList floorRepaintingItsScreen(std::make_unique<ScreenRepaintingView>());
    bareRepaintingItsScreen = &floorRepaintingItsScreen;

    FloorReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printTable();
    benchmark::Shutdown();
    bareRepaintingItsScreen = nullptr;
    bare = nullptr;
    form = nullptr;
    return 0;
}
