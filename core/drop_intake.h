#pragma once

#include "core/capped_report.h"
#include "core/uri_list.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace quillmark {

class LocalPathResolver;

// Turns a drop's text/uri-list into the paths to list: file URLs of this
// machine as they are, URLs of other schemes through what the desktop makes
// of them, in the drop's order. What cannot be listed is told, with why.
class DropIntake {
public:
    struct LeftOut {
        std::string url;  // as dropped, less any password
        std::string why;
        std::size_t item = 0;  // its place among the URLs of the drop
    };

    // The first line of the report: when nothing could be listed, and the
    // plural noun of "N of M ... could not be listed:".
    struct Wording {
        std::string_view nothing;
        std::string_view items;
    };
    static constexpr Wording dropWording{"Nothing in the drop could be listed:", "dropped items"};

    struct Outcome {
        std::vector<std::string> paths;
        std::vector<std::size_t> pathItems;  // for each path, its URL's place in the drop
        std::vector<LeftOut> leftOut;        // in the drop's order
        int total = 0;                       // the URLs of the drop

        // For the error box; empty when everything was taken. Left-out
        // lines after `maxLines` are counted, not listed.
        std::string report(int maxLines = reportLineLimit, Wording wording = dropWording) const;
    };

    // What one item of the drop comes to: the path to list, or why none.
    struct Taken {
        std::string path;
        std::string why;  // empty when taken
    };

    static constexpr std::string_view notALocalFile = "not a local file";
    static constexpr std::string_view remoteHostInFileUrl = "a remote host in a file:// URL";
    static constexpr std::string_view notMadeLocal = "the desktop could not make it local";

    DropIntake(LocalPathResolver& resolver, std::string localHost);

    Outcome take(std::string_view uriList) const;

    // For each item, in order; the desktop is asked once, for all the URLs
    // of other schemes together. The items' paths are moved out.
    std::vector<Taken> takeItems(std::vector<UriListItem>& items) const;

private:
    LocalPathResolver& resolver_;
    std::string localHost_;
};

}  // namespace quillmark
