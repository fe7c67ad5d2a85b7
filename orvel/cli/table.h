// Plain-text tables with aligned columns, for the command's listings.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace orv::cli {

/// Rows of text cells printed in columns as wide as their widest cell.
class Table {
public:
    /// A table without a header line.
    Table() = default;
    explicit Table(std::vector<std::string> header) : rows_{std::move(header)} {}
    void addRow(std::vector<std::string> row) { rows_.push_back(std::move(row)); }
    /// Prints the header and the rows, each line starting with `indent`; the last column is
    /// not padded. Widths are the columns a terminal gives the UTF-8 text: two for a wide East
    /// Asian character, none for a combining mark.
    /// With a `width`, a last cell that would reach beyond it is wrapped at blanks, its
    /// continuations starting in its column.
    void print(std::ostream& out, const std::string& indent = "", std::size_t width = 0) const;

private:
    std::vector<std::vector<std::string>> rows_;
};

} // namespace orv::cli
