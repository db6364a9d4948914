#pragma once

#include <QString>
#include <stdexcept>

class DriveSummaryError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// How the size piece is taken: as the library wrote it (main drive page) or reduced to
// its digits (the start-up pass that feeds the data log).
enum class SizeForm { AsWritten, DigitsOnly };

// What the description string "disk:model:size:letters:[free/total GB]" says about a drive.
struct DriveSummary {
    QString disk;
    QString model;
    QString size;
    QString letters; // "unformatted or raw" when the disk has no formatted volume
    QString freeSpace;
    QString totalSpace;
    QString key; // letters-model-disk: what keeps a drive from being recorded twice

    friend bool operator==(const DriveSummary &, const DriveSummary &) = default;
};

// Throws DriveSummaryError when the description has fewer than four pieces.
DriveSummary summarizeDrive(const QString &description, SizeForm form = SizeForm::AsWritten);
