#include "app/window/window_intake.h"

#include "app/window/message_boxes.h"
#include "app/display/wait_cursor.h"
#include "core/argument_intake.h"
#include "core/drop_intake.h"
#include "core/local_path_resolver.h"
#include "core/uri_list.h"

#include <QMetaObject>
#include <QMimeData>
#include <QWidget>

#include <utility>

namespace {

// The desktop may take a while to mount a network folder: the wait cursor
// shows for as long as it is asked.
class WaitingResolver : public quillmark::LocalPathResolver {
public:
    explicit WaitingResolver(quillmark::LocalPathResolver& desktop) : desktop_(desktop) {}

    std::vector<Answer> makeLocal(const std::vector<std::string>& urls) override
    {
        const WaitCursor busy;
        return desktop_.makeLocal(urls);
    }

private:
    quillmark::LocalPathResolver& desktop_;
};

// The raw list, not QMimeData::urls(): QUrl loses names that are not UTF-8
// and cuts names at an unescaped '#'.
QByteArray uriListOf(const QMimeData& data)
{
    return data.data(QStringLiteral("text/uri-list"));
}

// Read in place: a list of many files is megabytes.
std::string_view bytesOf(const QByteArray& bytes)
{
    return {bytes.constData(), static_cast<std::size_t>(bytes.size())};
}

}  // namespace

WindowIntake::WindowIntake(QWidget& window, quillmark::FileSystem& fs, quillmark::LocalPathResolver& resolver)
    : window_(window), fs_(&fs), resolver_(&resolver)
{
}

bool WindowIntake::offersItems(const QMimeData& drag)
{
    return quillmark::uriListHasItem(bytesOf(uriListOf(drag)));
}

std::vector<std::string> WindowIntake::takeDrop(const QMimeData& drop)
{
    WaitingResolver desktop(*resolver_);
    const QByteArray uriList = uriListOf(drop);
    auto outcome = quillmark::DropIntake(desktop, quillmark::thisHostName()).take(bytesOf(uriList));
    tellLater(outcome.report());
    return std::move(outcome.paths);
}

std::vector<std::string> WindowIntake::takeArguments(const std::vector<std::string>& operands,
                                                     const std::string& workingDir)
{
    WaitingResolver desktop(*resolver_);
    auto outcome = quillmark::ArgumentIntake(desktop, *fs_, quillmark::thisHostName(), workingDir).take(operands);
    tellLater(outcome.report(quillmark::reportLineLimit, quillmark::ArgumentIntake::wording));
    return std::move(outcome.paths);
}

void WindowIntake::tellLater(std::string report)
{
    if (report.empty())
        return;
    QMetaObject::invokeMethod(
        &window_, [report = std::move(report)] { showErrorBox(report); }, Qt::QueuedConnection);
}
