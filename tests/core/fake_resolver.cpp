#include "tests/core/fake_resolver.h"

#include <utility>

FakeResolver::FakeResolver(std::map<std::string, std::string> paths, std::string failure)
    : paths_(std::move(paths)), failure_(std::move(failure))
{
}

std::vector<quillmark::LocalPathResolver::Answer> FakeResolver::makeLocal(const std::vector<std::string>& urls)
{
    ++calls;
    std::vector<Answer> answers;
    for (const auto& url : urls) {
        asked.push_back(url);
        const auto known = paths_.find(url);
        answers.push_back(known == paths_.end() ? Answer{{}, failure_} : Answer{known->second, {}});
    }
    return answers;
}
