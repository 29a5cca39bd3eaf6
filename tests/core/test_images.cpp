/*
 * Gives tests access to a folder of sample images described by a tab-separated manifest. The
 * folder path is compiled in through QUILLMARK_TESTIMAGES. Tests can ask available() first, take
 * their cases from manifest(), load an image with read() and name the case with testName().
 */
#include "tests/core/test_images.h"

#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>

namespace test_images {

namespace {

// An empty field between two tabs is kept, but a trailing tab adds none: "a\t" gives one field.
std::vector<std::string> splitTabs(const std::string& line)
{
    std::vector<std::string> fields;
    std::stringstream in(line);
    std::string field;
    while (std::getline(in, field, '\t'))
        fields.push_back(field);
    return fields;
}

}  // namespace

void PrintTo(const Row& row, std::ostream* os) { *os << row.file; }

std::string folder() { return std::string(QUILLMARK_TESTIMAGES) + "/"; }

bool available() { return std::filesystem::is_regular_file(folder() + "MANIFEST.tsv"); }

std::vector<Row> manifest()
{
    std::vector<Row> rows;
    if (!available())
        return rows;
    std::ifstream in(folder() + "MANIFEST.tsv");
    std::string line;
    std::getline(in, line);
    const auto names = splitTabs(line);
    while (std::getline(in, line)) {
        if (line.empty())
            continue;
        const auto fields = splitTabs(line);
        std::map<std::string, std::string> byName;
        // Fields are matched by the header's column names, so columns may move; a missing one
        // becomes an empty string.
        for (std::size_t i = 0; i < names.size() && i < fields.size(); ++i)
            byName[names[i]] = fields[i];
        rows.push_back({byName["file"], byName["width"], byName["height"], byName["components"],
                        byName["colour_space"], byName["progressive"], byName["expected_djpeg"],
                        byName["preview_490x425"]});
    }
    return rows;
}

std::string read(const std::string& file)
{
    std::ifstream in(folder() + file, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read test image " + file);
    std::stringstream content;
    content << in.rdbuf();
    return content.str();
}

std::string testName(const std::string& file)
{
    std::string name;
    // unsigned char matters, since isalnum is undefined for negative values. "a-b.jpg" becomes
    // a_b_jpg.
    for (unsigned char c : file)
        name += std::isalnum(c) ? static_cast<char>(c) : '_';
    return name;
}

}  // namespace test_images
