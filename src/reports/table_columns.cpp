#include "table_columns.h"

#include <algorithm>
#include <functional>

namespace reports {

namespace {

double weightOf(const ColumnNeed &column)
{
    return std::max(column.weight, 1e-9);
}

// Gives every open column whose want fits its share of the room left (by weight) what it
// wants, until none does; the columns that want more stay open.
void settle(const std::vector<ColumnNeed> &columns, std::vector<std::size_t> &open, double &left,
    std::vector<double> &widths, const std::function<double(const ColumnNeed &)> &want)
{
    for (bool settled = true; settled && !open.empty();) {
        settled = false;
        double weights = 0;
        for (std::size_t i : open)
            weights += weightOf(columns[i]);
        for (auto i = open.begin(); i != open.end(); ++i) {
            const double wanted = want(columns[*i]);
            if (wanted <= left * weightOf(columns[*i]) / weights) {
                widths[*i] = wanted;
                left -= wanted;
                open.erase(i);
                settled = true; // the shares of the others grew: look again
                break;
            }
        }
    }
}

} // namespace

std::vector<double> columnWidths(const std::vector<ColumnNeed> &columns, double width)
{
    std::vector<double> widths(columns.size(), 0);
    const auto natural = [](const ColumnNeed &column) { return column.natural; };
    const auto narrowest = [](const ColumnNeed &column) { return std::min(column.narrowest, column.natural); };
    double naturalSum = 0;
    double weights = 0;
    for (const ColumnNeed &column : columns) {
        naturalSum += column.natural;
        weights += weightOf(column);
    }
    if (naturalSum <= width) {
        for (std::size_t i = 0; i < columns.size(); ++i)
            widths[i] = columns[i].natural + (width - naturalSum) * weightOf(columns[i]) / weights;
        return widths;
    }

    std::vector<std::size_t> open(columns.size());
    for (std::size_t i = 0; i < open.size(); ++i)
        open[i] = i;
    double left = width;
    settle(columns, open, left, widths, natural);

    double narrowestSum = 0;
    double lacking = 0;
    for (std::size_t i : open) {
        narrowestSum += narrowest(columns[i]);
        lacking += natural(columns[i]) - narrowest(columns[i]);
    }
    if (narrowestSum <= left) {
        // lacking > 0: the open columns want more than is left, and their words fit.
        for (std::size_t i : open)
            widths[i] = narrowest(columns[i])
                + (left - narrowestSum) * (natural(columns[i]) - narrowest(columns[i])) / lacking;
        return widths;
    }
    settle(columns, open, left, widths, narrowest);
    double openWeights = 0;
    for (std::size_t i : open)
        openWeights += weightOf(columns[i]);
    for (std::size_t i : open)
        widths[i] = left * weightOf(columns[i]) / openWeights;
    return widths;
}

} // namespace reports
