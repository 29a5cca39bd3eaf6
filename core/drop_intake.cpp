/*
 * Decides for each item of a URI list whether it yields a path or a reason for having none. take
 * parses the list, lets takeItems resolve it, and splits the results into paths and left-out
 * items, each with its place in the drop. takeItems is also the entry for callers that build their
 * own items. An empty `why` is the one sign of success throughout, so every failure must set some
 * text.
 */
#include "core/drop_intake.h"

#include "core/local_path_resolver.h"

#include <utility>

namespace quillmark {

namespace {

using Kind = UriListItem::Kind;

// The resolver takes text. Bytes that are not printable ASCII go to it
// escaped, so that none is re-encoded on the way; a '#' or '?' left
// unescaped stays part of the name, as in a file URL.
std::string escapedForResolver(std::string_view url)
{
    // '%' passes unchanged, so an escape already in the URL, such as "%20", is not escaped a
    // second time.
    return percentEscaped(url, [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte > 0x20 && byte < 0x7F && c != '#' && c != '?';
    });
}

std::string notMadeLocalBecause(const std::string& failure)
{
    std::string why(DropIntake::notMadeLocal);
    if (!failure.empty())
        why += " (" + failure + ")";
    return why;
}

// Only an absolute path names the same file whatever folder the program
// runs in.
DropIntake::Taken takenFromDesktop(const LocalPathResolver::Answer& answer)
{
    // An empty path fails the first test. A path with a NUL inside is refused because system calls
    // would read it only up to there and name another file.
    if (answer.path.starts_with('/') && answer.path.find('\0') == std::string::npos)
        return {answer.path, {}};
    return {{}, notMadeLocalBecause(answer.failure.empty() ? "no local path" : answer.failure)};
}

}  // namespace

DropIntake::DropIntake(LocalPathResolver& resolver, std::string localHost)
    : resolver_(resolver), localHost_(std::move(localHost))
{
}

std::vector<DropIntake::Taken> DropIntake::takeItems(std::vector<UriListItem>& items) const
{
    std::vector<std::string> remote;
    // Only these URLs go into `remote`, so its indexes differ from those of `items`; the loop
    // below has to pick out the same ones.
    for (const auto& item : items)
        if (item.kind == Kind::otherUrl)
            remote.push_back(escapedForResolver(withoutPassword(item.url)));
    const auto answers = remote.empty() ? std::vector<LocalPathResolver::Answer>{} : resolver_.makeLocal(remote);

    std::vector<Taken> taken;
    taken.reserve(items.size());
    auto answer = answers.begin();
    for (auto& item : items) {
        switch (item.kind) {
        case Kind::localPath:
            // Whether the file exists is not checked here. The item's URL stays in place, since
            // take still needs it for the report.
            taken.push_back({std::move(item.path), {}});
            break;
        case Kind::fileOfOtherHost:
            taken.push_back({{}, std::string(remoteHostInFileUrl)});
            break;
        case Kind::noFile:
            taken.push_back({{}, std::string(notALocalFile)});
            break;
        case Kind::otherUrl:
            // Items of other kinds do not advance `answer`: if the second and fourth of four are
            // remote, they get answers 0 and 1. Should the resolver return too few, the rest are
            // left out with a reason.
            taken.push_back(answer != answers.end() ? takenFromDesktop(*answer++)
                                                    : Taken{{}, notMadeLocalBecause("no answer")});
            break;
        }
    }
    return taken;
}

DropIntake::Outcome DropIntake::take(std::string_view uriList) const
{
    auto items = readUriList(uriList, localHost_);
    auto taken = takeItems(items);

    Outcome outcome;
    outcome.total = static_cast<int>(items.size());
    outcome.paths.reserve(items.size());
    outcome.pathItems.reserve(items.size());
    for (std::size_t place = 0; place < items.size(); ++place) {
        if (taken[place].why.empty()) {
            outcome.paths.push_back(std::move(taken[place].path));
            outcome.pathItems.push_back(place);
        } else {
            outcome.leftOut.push_back({withoutPassword(items[place].url), std::move(taken[place].why), place});
        }
    }
    return outcome;
}

std::string DropIntake::Outcome::report(int maxLines, Wording wording) const
{
    // An empty drop also ends here: no paths, but nothing left out to report either.
    if (leftOut.empty())
        return {};
    CappedReport report(maxLines);
    report.addHeading(paths.empty() ? std::string(wording.nothing)
                                    : couldNotLine(leftOut.size(), std::to_string(total) + " " +
                                                                       std::string(wording.items), "be listed"));
    for (const auto& item : leftOut)
        report.addLine(item.url + ": " + item.why);
    return report.text();
}

}  // namespace quillmark
