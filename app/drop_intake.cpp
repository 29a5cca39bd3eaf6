/*
 * Sorts the URLs of a drop into paths to list and entries left out with a reason. take reads the
 * list, sends the URLs of other schemes to the resolver in one batch, then walks the items again
 * in drop order and matches each such URL with its answer by position. report turns the entries
 * left out into text for the user.
 */
#include "app/drop_intake.h"

#include "app/local_path_resolver.h"
#include "core/uri_list.h"

#include <utility>

namespace {

using Kind = quillmark::UriListItem::Kind;

// The resolver takes text. Bytes that are not printable ASCII go to it
// escaped, so that none is re-encoded on the way; a '#' or '?' left
// unescaped stays part of the name, as in a file URL.
std::string escapedForResolver(std::string_view url)
{
    // The test is true for bytes that may stay as they are. A space (0x20) fails it and becomes
    // %20, while '%' passes, so an escape already in the URL is not escaped twice.
    return quillmark::percentEscaped(url, [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte > 0x20 && byte < 0x7F && c != '#' && c != '?';
    });
}

// Puts the resolver's own reason in brackets after the general one, as in "the desktop could not
// make it local (no session bus)".
std::string notMadeLocalBecause(const std::string& failure)
{
    std::string why(DropIntake::notMadeLocal);
    if (!failure.empty())
        why += " (" + failure + ")";
    return why;
}

}  // namespace

DropIntake::DropIntake(LocalPathResolver& resolver, std::string localHost)
    : resolver_(resolver), localHost_(std::move(localHost))
{
}

DropIntake::Outcome DropIntake::take(std::string_view uriList) const
{
    auto items = quillmark::readUriList(uriList, localHost_);
    std::vector<std::string> remote;
    // The password is taken out before the URL leaves for the resolver, just as it is for the
    // report.
    for (const auto& item : items)
        if (item.kind == Kind::otherUrl)
            remote.push_back(escapedForResolver(quillmark::withoutPassword(item.url)));
    const auto answers = remote.empty() ? std::vector<LocalPathResolver::Answer>{} : resolver_.makeLocal(remote);

    Outcome outcome;
    outcome.total = static_cast<int>(items.size());
    outcome.paths.reserve(items.size());
    outcome.pathItems.reserve(items.size());
    // Index into the answers, which exist for the otherUrl items alone. It must advance once for
    // each of those and for no other kind, or later URLs would get their neighbours' paths.
    std::size_t next = 0;
    for (std::size_t place = 0; place < items.size(); ++place) {
        auto& item = items[place];
        const auto leaveOut = [&](std::string why) {
            outcome.leftOut.push_back({quillmark::withoutPassword(item.url), std::move(why), place});
        };
        const auto take = [&](std::string path) {
            outcome.paths.push_back(std::move(path));
            outcome.pathItems.push_back(place);
        };
        switch (item.kind) {
        case Kind::localPath:
            take(std::move(item.path));
            break;
        case Kind::fileOfOtherHost:
            leaveOut(std::string(remoteHostInFileUrl));
            break;
        case Kind::noFile:
            leaveOut(std::string(notALocalFile));
            break;
        case Kind::otherUrl: {
            // A resolver that returns fewer answers than it was asked for must not cause a read
            // past the end; the URLs left over count as failed.
            const bool answered = next < answers.size();
            const auto answer = answered ? answers[next] : LocalPathResolver::Answer{{}, "no answer"};
            ++next;
            // Only an absolute path names the same file whatever folder the
            // program runs in.
            if (answer.path.starts_with('/') && answer.path.find('\0') == std::string::npos)
                take(answer.path);
            else
                leaveOut(notMadeLocalBecause(answer.failure.empty() ? "no local path" : answer.failure));
            break;
        }
        }
    }
    return outcome;
}

std::string DropIntake::Outcome::report(int maxLines, Wording wording) const
{
    if (leftOut.empty())
        return {};
    // With some paths taken the heading counts, for example "2 of 5"; with none it is the caller's
    // own sentence.
    std::string text = paths.empty() ? std::string(wording.nothing) + "\n"
                                     : std::to_string(leftOut.size()) + " of " + std::to_string(total) + " " +
                                           std::string(wording.items) + " could not be listed:\n";
    int shown = 0;
    for (const auto& item : leftOut) {
        if (shown == maxLines)
            break;
        text += item.url + ": " + item.why + "\n";
        ++shown;
    }
    // With 25 entries left out and maxLines at 20, 20 are listed and this line says "... and 5
    // more."
    if (static_cast<int>(leftOut.size()) > shown)
        text += "... and " + std::to_string(leftOut.size() - shown) + " more.\n";
    // Drops the final newline. The heading always ends in one, so the text cannot be empty here.
    text.pop_back();
    return text;
}
