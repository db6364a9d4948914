#pragma once

#include <vector>

namespace reports {

// What one table column's text needs, padding included, in points.
struct ColumnNeed {
    double natural = 0; // its widest cell on one line
    double narrowest = 0; // its widest word: below this a word would break inside
    double weight = 1; // its share of any room left over
};

// The column widths of a table that spans `width`. When every column fits on one line, each
// gets its natural width and the room left over is shared by weight. Otherwise the columns
// that fit their share keep one line, and the others share the rest by how much each still
// lacks, never narrower than their widest word, so text wraps between words and never inside
// a number. Only a word wider than its share (a value thousands of characters long) is
// broken, and then the other columns stay whole.
std::vector<double> columnWidths(const std::vector<ColumnNeed> &columns, double width);

} // namespace reports
