#pragma once

#include "core/local_path_resolver.h"

#include <cstddef>

// KDE's kio-fuse, over the session bus: it mounts a URL that KIO can reach
// under $XDG_RUNTIME_DIR/kio-fuse-XXXXXX and answers with the local path.
// The password, if any, is KDE's password server's affair.
class KioFuseResolver : public quillmark::LocalPathResolver {
public:
    static constexpr int defaultTimeoutMs = 5000;
    static constexpr std::size_t callsAtOnce = 16;

    explicit KioFuseResolver(int timeoutMs = defaultTimeoutMs) : timeoutMs_(timeoutMs) {}

    std::vector<Answer> makeLocal(const std::vector<std::string>& urls) override;

private:
    int timeoutMs_;
};
