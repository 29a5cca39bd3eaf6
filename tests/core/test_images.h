#pragma once

#include <ostream>
#include <string>
#include <vector>

// The shared folder of test JPEGs and its MANIFEST.tsv.
namespace test_images {

// One MANIFEST.tsv line, by column name.
struct Row {
    std::string file;
    std::string width;
    std::string height;
    std::string components;
    std::string colourSpace;
    std::string progressive;
    std::string expected;  // expected_djpeg
    std::string preview;   // preview_490x425
};

// Test output names the file rather than dumping the row's bytes.
void PrintTo(const Row& row, std::ostream* os);

// The folder with its trailing '/'.
std::string folder();
bool available();
// Empty when the folder is absent.
std::vector<Row> manifest();
std::string read(const std::string& file);
// The file name made into a test name: letters, digits and '_'.
std::string testName(const std::string& file);

}  // namespace test_images
