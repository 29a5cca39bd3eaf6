#pragma once

#include "core/local_path_resolver.h"

#include <map>
#include <string>
#include <vector>

// Answers from a table: a URL it knows gets its path, any other the
// failure given. Keeps every URL that it was asked for, in order.
class FakeResolver : public quillmark::LocalPathResolver {
public:
    explicit FakeResolver(std::map<std::string, std::string> paths = {},
                          std::string failure = "No such file or directory");

    std::vector<Answer> makeLocal(const std::vector<std::string>& urls) override;

    std::vector<std::string> asked;
    int calls = 0;

private:
    std::map<std::string, std::string> paths_;
    std::string failure_;
};
