// The field values of the text tests' tables, gathered for the differential test of the direct
// scanner against the generated grammar (scanner_test.cpp).
#pragma once

#include <string>
#include <vector>

namespace texttest {

struct TableValue {
    std::string value;
    std::string splitWord;
};

/// The values and split words of the grammar tests (grammar_test.cpp).
std::vector<TableValue> grammarTableValues();
/// The author fields of the author-list tests (author_test.cpp).
std::vector<std::string> authorTableValues();
/// The values of the rendering tests (value_test.cpp).
std::vector<std::string> renderTableValues();

} // namespace texttest
