#pragma once

#include <string>
#include <string_view>
#include <vector>

class LocalPathResolver;

// Turns a drop's text/uri-list into the paths to list: file URLs of this
// machine as they are, URLs of other schemes through what the desktop makes
// of them, in the drop's order. What cannot be listed is told, with why.
class DropIntake {
public:
    struct LeftOut {
        std::string url;  // as dropped, less any password
        std::string why;
    };

    struct Outcome {
        std::vector<std::string> paths;
        std::vector<LeftOut> leftOut;
        int total = 0;  // the URLs of the drop

        // For the error box; empty when everything was taken. Left-out
        // lines after `maxLines` are counted, not listed.
        std::string report(int maxLines = 20) const;
    };

    static constexpr std::string_view notALocalFile = "not a local file";
    static constexpr std::string_view remoteHostInFileUrl = "a remote host in a file:// URL";
    static constexpr std::string_view notMadeLocal = "the desktop could not make it local";

    DropIntake(LocalPathResolver& resolver, std::string localHost);

    Outcome take(std::string_view uriList) const;

private:
    LocalPathResolver& resolver_;
    std::string localHost_;
};
